// replivo-window-bench SOURCE DEST: one update driven through the main
// window, timed.
//
// The real main window is built and started as the program does it, with a
// program folder of its own (a temporary folder, so no settings of a real
// installation are read or written). The two folders are picked as a user
// picks them, through the browse buttons, with a folder dialog that answers
// from a script; then "Copy" is clicked. The window's event loop runs as
// usual the whole time: the bars, the from/to label, the error list and the
// status bar take every change the run sends them.
//
// The clock covers the update element's run, not the worker's start delay:
// it starts when the worker's execute output fires (the delay is over) and
// stops when the update element's doStart returns (scan, pass and the closing
// outputs done). A second figure stops instead when the window thread has
// also carried out every control change that the run queued for it.
//
// Output, on one line of stdout (seconds):
//   run=S scan=S pass=S settled=S source=N dest=N errors=N
// scan: execute output to onStart; pass: onStart to the pass's onEnd;
// settled: execute output to the window having shown the whole run.
// Exit status 0 when the run ended with the expected end state (status text
// with the scan's counts, "Close" 0, bars at 0, label empty), 1 otherwise,
// 2 for a usage error.
//
// Run under Qt's offscreen platform; QT_QPA_PLATFORM is set to "offscreen"
// when the environment leaves it unset.
//
// Options for finding where the time goes (each makes the run differ from
// the program's, so their figures are not the window's):
//   --measure=segments  names are measured a path part at a time, each part's
//                       width kept (widths of parts summed: kerning across a
//                       "/" is ignored), instead of the whole text each time
//   --measure=chars     each character's advance (in fractions of a pixel)
//                       measured once and kept, the advances summed and
//                       rounded (kerning ignored)
//   --measure=none      no pixel measuring: widths are character counts, as
//                       in the terminal command
//   --compare-measure   no run: for every file below SOURCE (DEST unused but
//                       required), the path and its destination path as the
//                       from/to text shows them, measured whole (the program's
//                       way) and by the two diagnostic ways; prints how often
//                       the widths and the shortened texts differ
//   --no-label          the from/to text is built but link 19 (onFileNames ->
//                       the label) is unbound, so the window never shows it
//   --no-bars           links 17 and 18 (onProgress, onFileProgress -> the
//                       bars) are unbound, so the bars never move
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/entry.h"
#include "app/main_form_scheme.h"
#include "element/run_outcome.h"
#include "presenter/shorten_path.h"
#include "platform/host/host.h"
#include "platform/links/data.h"
#include "platform/links/variables.h"
#include "platform/profile/system_folders.h"
#include "platform/ui/application.h"
#include "platform/ui/control_channel.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/qt/qt_host.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/testing/scripted_folder_dialog.h"
#include "platform/ui/qt/text_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double Seconds(std::int64_t from, std::int64_t to) { return static_cast<double>(to - from) / 1e9; }

// Stands in a link of the scheme: counts the calls and notes the moment of
// the first, then hands each call on to the element the link led to, on the
// same thread, with the same value.
class Tap {
 public:
  // Puts the tap into `link`, which keeps its target behind the tap.
  void Insert(replivo::EventLink& link) {
    next_ = link;
    link = replivo::EventLink::To<&Tap::In>(this, link.index);
  }

  std::int64_t First() const { return first_.load(std::memory_order_acquire); }
  int Calls() const { return calls_.load(std::memory_order_acquire); }

 private:
  void In(replivo::TData& data, std::uint16_t) {
    std::int64_t none = 0;
    first_.compare_exchange_strong(none, Now(), std::memory_order_acq_rel);
    calls_.fetch_add(1, std::memory_order_acq_rel);
    replivo::Fire(next_, data);
  }

  replivo::EventLink next_;
  std::atomic<std::int64_t> first_{0};
  std::atomic<int> calls_{0};
};

// Wraps the hub output that fires the update element's doStart: notes when
// doStart returns and then posts a call to the window thread, which then
// waits for the flush of the control changes the run queued before.
class RunEnd {
 public:
  void Insert(replivo::EventLink& link, std::function<void()> on_settled) {
    next_ = link;
    on_settled_ = std::move(on_settled);
    link = replivo::EventLink::To<&RunEnd::In>(this, link.index);
  }

  std::int64_t Returned() const { return returned_.load(std::memory_order_acquire); }

 private:
  void In(replivo::TData& data, std::uint16_t) {
    replivo::Fire(next_, data);
    returned_.store(Now(), std::memory_order_release);
    QMetaObject::invokeMethod(QCoreApplication::instance(), on_settled_, Qt::QueuedConnection);
  }

  replivo::EventLink next_;
  std::function<void()> on_settled_;
  std::atomic<std::int64_t> returned_{0};
};

// The window program's host with another way of measuring (diagnostics).
class DiagnosticHost final : public replivo::host::Host {
 public:
  enum class Measure { kQt, kSegments, kChars, kNone };
  explicit DiagnosticHost(Measure measure)
      : measure_(measure), font_description_(QGuiApplication::font().toString()) {}

  bool ApplicationExists() override { return inner_.ApplicationExists(); }
  void ProcessPendingMessages() override { inner_.ProcessPendingMessages(); }
  std::unique_ptr<replivo::host::TextMeasurer> CreateMeasurer() override {
    switch (measure_) {
      case Measure::kQt:
        return inner_.CreateMeasurer();
      case Measure::kSegments:
        return std::make_unique<SegmentMeasurer>(inner_.CreateMeasurer());
      case Measure::kChars:
        return std::make_unique<CharacterMeasurer>(font_description_);
      case Measure::kNone:
        break;
    }
    return nullptr;
  }

 private:
  // Sums the widths of the parts of a path, each part up to and including
  // its "/", measured once and then taken from a table.
  class SegmentMeasurer final : public replivo::host::TextMeasurer {
   public:
    explicit SegmentMeasurer(std::unique_ptr<replivo::host::TextMeasurer> inner) : inner_(std::move(inner)) {}
    int Width(std::string_view text) override {
      int width = 0;
      while (!text.empty()) {
        const std::size_t cut = text.find('/');
        const std::size_t length = cut == std::string_view::npos ? text.size() : cut + 1;
        const std::string_view part = text.substr(0, length);
        auto found = widths_.find(part);
        if (found == widths_.end()) {
          found = widths_.emplace(std::string(part), inner_->Width(part)).first;
        }
        width += found->second;
        text.remove_prefix(length);
      }
      return width;
    }

   private:
    struct Hash {
      using is_transparent = void;
      std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unique_ptr<replivo::host::TextMeasurer> inner_;
    std::unordered_map<std::string, int, Hash, std::equal_to<>> widths_;
  };

  // Sums the advances of the characters, in fractions of a pixel, each
  // character's advance measured once; the sum is rounded as Qt rounds a
  // whole text's advance.
  class CharacterMeasurer final : public replivo::host::TextMeasurer {
   public:
    explicit CharacterMeasurer(const QString& font_description)
        : font_(FontFrom(font_description)), metrics_(font_) {
      ascii_.fill(-1);
    }
    int Width(std::string_view text) override {
      qreal width = 0;
      std::size_t i = 0;
      while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
          qreal& w = ascii_[lead];
          if (w < 0) w = metrics_.horizontalAdvance(QChar(lead));
          width += w;
          ++i;
          continue;
        }
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        length = std::min(length, text.size() - i);
        const std::string sequence(text.substr(i, length));
        auto found = others_.find(sequence);
        if (found == others_.end()) {
          const qreal advance = metrics_.horizontalAdvance(replivo::ui::qt::PathToQt(sequence));
          found = others_.emplace(sequence, advance).first;
        }
        width += found->second;
        i += length;
      }
      return qRound(width);
    }

   private:
    static QFont FontFrom(const QString& description) {
      QFont font;
      font.fromString(description);
      return font;
    }
    QFont font_;
    QFontMetricsF metrics_;
    std::array<qreal, 128> ascii_;
    std::unordered_map<std::string, qreal> others_;
  };

  const Measure measure_;
  const QString font_description_;  // as the program's host takes it
  replivo::ui::qt::QtHost inner_;
};

// Widths and shortened texts of every file's two paths: the program's
// measuring against the two diagnostic ways.
int CompareMeasuring(const std::string& source, const std::string& dest, int name_width) {
  DiagnosticHost qt(DiagnosticHost::Measure::kQt);
  DiagnosticHost segments_host(DiagnosticHost::Measure::kSegments);
  DiagnosticHost chars_host(DiagnosticHost::Measure::kChars);
  const auto exact = qt.CreateMeasurer();
  const auto segments = segments_host.CreateMeasurer();
  const auto chars = chars_host.CreateMeasurer();
  struct Tally {
    long width_differs = 0;
    long text_differs = 0;
    int most_off = 0;
  } by_segments, by_chars;
  long paths = 0;
  auto compare = [&](const std::string& path) {
    ++paths;
    const int want = exact->Width(path);
    const std::string want_text = replivo::ShortenPath(path, exact.get(), name_width);
    for (auto [measurer, tally] :
         {std::pair{segments.get(), &by_segments}, std::pair{chars.get(), &by_chars}}) {
      const int got = measurer->Width(path);
      if (got != want) ++tally->width_differs;
      tally->most_off = std::max(tally->most_off, std::abs(got - want));
      if (replivo::ShortenPath(path, measurer, name_width) != want_text) ++tally->text_differs;
    }
  };
  const std::string dest_root = dest.ends_with('/') ? dest : dest + "/";
  const std::size_t cut = source.size() + (source.ends_with('/') ? 0 : 1);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    compare(path);
    compare(dest_root + path.substr(cut));
  }
  for (auto [name, tally] : {std::pair{"segments", &by_segments}, std::pair{"chars", &by_chars}}) {
    std::printf("%s: %ld paths, width differs for %ld (at most %d px), shortened text differs for %ld\n",
                name, paths, tally->width_differs, tally->most_off, tally->text_differs);
  }
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: replivo-window-bench [--measure=qt|segments|chars|none] [--no-label]\n"
               "                            [--no-bars] [--compare-measure] SOURCE DEST\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  replivo::ui::Application application(argc, argv);  // takes Qt's own options out of argv
  DiagnosticHost::Measure measure = DiagnosticHost::Measure::kQt;
  bool label_linked = true;
  bool bars_linked = true;
  bool compare_measure = false;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--measure=qt") {
      measure = DiagnosticHost::Measure::kQt;
    } else if (arg == "--measure=segments") {
      measure = DiagnosticHost::Measure::kSegments;
    } else if (arg == "--measure=chars") {
      measure = DiagnosticHost::Measure::kChars;
    } else if (arg == "--measure=none") {
      measure = DiagnosticHost::Measure::kNone;
    } else if (arg == "--compare-measure") {
      compare_measure = true;
    } else if (arg == "--no-bars") {
      bars_linked = false;
    } else if (arg == "--no-label") {
      label_linked = false;
    } else if (arg.starts_with("--")) {
      return Usage();
    } else {
      folders.emplace_back(arg);
    }
  }
  if (folders.size() != 2) return Usage();
  const std::string& source = folders[0];
  const std::string& dest = folders[1];
  if (compare_measure) return CompareMeasuring(source, dest, 300);
  // The program's own host unless a diagnostic asks for another measuring;
  // installed before any engine exists, removed after the last one.
  std::unique_ptr<DiagnosticHost> diagnostic_host;
  if (measure != DiagnosticHost::Measure::kQt) {
    diagnostic_host = std::make_unique<DiagnosticHost>(measure);
    replivo::host::Install(diagnostic_host.get());
  }

  // The program's folder, where "Setings.ini" would be read and written.
  QTemporaryDir program_folder;
  if (!program_folder.isValid()) {
    std::fprintf(stderr, "cannot make a temporary program folder\n");
    return 1;
  }
  replivo::profile::OverrideProgramFolder(program_folder.path().toStdString());

  replivo::testing::ScriptedFolderDialog dialog;
  dialog.Answer(source);
  dialog.Answer(dest);
  replivo::ui::InstallFolderDialog(&dialog);

  auto scheme = std::make_unique<replivo::TClassMainForm_5A05D00>();
  replivo::TClassMainForm_5A05D00& s = *scheme;

  // Taps on the links of the run (still unbound in effect: the link switch
  // is off until the window starts).
  Tap execute;  // Worker: execute output -> RunHub
  Tap start;    // Updater: onStart -> CloseSetter
  Tap end;      // Updater: onEnd -> CloseSetter
  RunEnd run_end;
  std::int64_t settled = 0;
  // Once the run has been shown, the window is closed as a user would close
  // it after the pass, when the worker has made its last act (which follows
  // doStart's return).
  QTimer close_when_idle;
  close_when_idle.setInterval(1);
  QObject::connect(&close_when_idle, &QTimer::timeout, [&] {
    if (s.Worker->Running()) return;
    close_when_idle.stop();
    replivo::ui::qt::WindowOf(*s.MainForm->Window())->close();
  });
  execute.Insert(s.Worker->onExecute);
  start.Insert(s.Updater->onStart);
  end.Insert(s.Updater->onEnd);
  if (!label_linked) s.Updater->onFileNames = replivo::EventLink();
  if (!bars_linked) {
    s.Updater->onProgress = replivo::EventLink();
    s.Updater->onFileProgress = replivo::EventLink();
  }
  // The run has been shown once no control change from it waits for the
  // window thread's next flush of the controls' changes.
  QTimer until_shown;
  until_shown.setInterval(0);
  QObject::connect(&until_shown, &QTimer::timeout, [&] {
    if (replivo::ui::ControlChannel::ChangesWaiting()) return;
    until_shown.stop();
    settled = Now();
    close_when_idle.start();
  });
  run_end.Insert(s.RunHub->Output(2), [&] { until_shown.start(); });

  // A run that never ends (a hang in the window or the engine) fails the
  // benchmark instead of stalling it.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    std::fprintf(stderr, "no end of the run within an hour\n");
    std::fflush(stderr);
    std::_Exit(1);
  });
  watchdog.start(std::chrono::hours(1));

  bool picked = false;
  replivo::StartMainForm();
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(replivo::BrowseButtonOf(*s.SourceEdit), Qt::LeftButton);
    QTest::mouseClick(replivo::BrowseButtonOf(*s.DestEdit), Qt::LeftButton);
    picked = s.SourceEdit->EditText() == source && s.DestEdit->EditText() == dest &&
             replivo::ToText(replivo::variables::Get("sourse")) == source &&
             replivo::ToText(replivo::variables::Get("dest")) == dest;
    if (!picked) {
      std::fprintf(stderr, "the folder boxes do not show the picked folders\n");
      replivo::ui::qt::WindowOf(*s.MainForm->Window())->close();
      return;
    }
    QTest::mouseClick(replivo::ButtonOf(*s.CopyButton), Qt::LeftButton);
  });
  application.Run();  // ended by the window's accepted close

  bool ok = picked && execute.Calls() == 1 && start.Calls() == 1 && end.Calls() == 1 &&
            run_end.Returned() != 0;
  if (!ok) {
    std::fprintf(stderr, "the run did not go as expected: execute %d, onStart %d, onEnd %d calls\n",
                 execute.Calls(), start.Calls(), end.Calls());
  }
  // What the window shows at the end.
  replivo::TData count;
  s.Updater->SourceCount(count, 0);
  const int source_count = replivo::ToInteger(count);
  count = replivo::TData();
  s.Updater->DestCount(count, 1);
  const int dest_count = replivo::ToInteger(count);
  // Each count with its noun, as the status bar writes it ("100 000 файлов", "1 файл").
  const std::string expected_status = "Источник " + replivo::FileCountText(source_count) +
                                      " Приёмник " + replivo::FileCountText(dest_count);
  if (ok && (s.StatusLine->Text() != expected_status || s.TotalProgress->Position() != 0 ||
             // The label ends on the run's outcome.
             (label_linked && !s.FileNamesLabel->Text().starts_with("Готово")) ||
             replivo::ToInteger(replivo::variables::Get("Close")) != 0)) {
    std::fprintf(stderr, "unexpected end state: status \"%s\", bar %d, label \"%s\"\n",
                 s.StatusLine->Text().c_str(), s.TotalProgress->Position(), s.FileNamesLabel->Text().c_str());
    ok = false;
  }
  // Error lines: the list was cleared by the run; what is left came from it.
  int errors = 0;
  for (const char c : s.ErrorMemo->Text()) errors += c == '\n';
  if (!s.ErrorMemo->Text().empty() && s.ErrorMemo->Text().back() != '\n') ++errors;

  if (ok) {
    std::printf("run=%.4f scan=%.4f pass=%.4f settled=%.4f source=%d dest=%d errors=%d\n",
                Seconds(execute.First(), run_end.Returned()), Seconds(execute.First(), start.First()),
                Seconds(start.First(), end.First()), Seconds(execute.First(), settled), source_count,
                dest_count, errors);
  }
  std::fflush(stdout);
  scheme.reset();
  replivo::ui::InstallFolderDialog(nullptr);
  if (diagnostic_host) replivo::host::Install(nullptr);
  return ok ? 0 : 1;
}
