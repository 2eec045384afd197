// How a run ended, as the window tells it after the run: the kind of end,
// what was copied and how many error lines the run gave, and the text of
// it for the from/to label, in the window's Russian.
#pragma once

#include <cstdint>
#include <string>

namespace replivo {

struct RunOutcome {
  enum class Kind {
    kDone,     // every file of the pass had its turn
    kStopped,  // "Cancel" stopped the pass or called the run off
    // The run stopped itself at a failure of the destination as a whole (a
    // full or read-only disk): set by the element once the core reports it.
    kEndedEarly,
  };
  Kind kind = Kind::kDone;
  std::int64_t files = 0;  // copied: new files and updates
  std::int64_t bytes = 0;  // of the files copied
  std::int64_t errors = 0;  // error lines of the run
};

// Two lines joined by "\r\n": the end and its errors ("Готово, без ошибок",
// "Остановлено, 1 ошибка"), then what was copied ("Скопировано: 21 файл,
// 1,5 МБ").
std::string OutcomeText(const RunOutcome& outcome);

// "1 файл", "2 файла", "5 файлов", "11 файлов", "21 файл"; numbers of five
// digits and more grouped by threes with a no-break space.
std::string FileCountText(std::int64_t count);
// A size in bytes in a short form: "512 Б", "1,5 КБ", "340 МБ", "2 ГБ"
// (units of 1024, one decimal below 100, a trailing ",0" left out).
std::string ByteSizeText(std::int64_t bytes);

}  // namespace replivo
