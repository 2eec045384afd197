// THIFormatStr: builds a text from a template and n parameters.
//
// doFormat: every "%%" of the template stands for a '%' that no parameter
// touches. Then for i = 1 to n, parameter i is read as text (its data input
// by the text rule with an empty property; the doFormat value, taken along
// its chain, serves the parameters whose input is unbound) and put in place
// of every "%i" that is not followed by a further digit, so "%1" leaves
// "%10" alone. The search goes on after each inserted text, so a
// parameter's own text is never replaced by itself; a later parameter
// searches the whole result again, texts inserted before it included. The
// result fires onResult as a string.
//
// Threads: doFormat may run on two threads at once (the window thread and
// the worker both fire it through the "Close" variable); the last result is
// guarded, the rest is per call.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/links/data.h"

namespace replivo {

class THIFormatStr {
 public:
  // `count` parameters (none for a count below 1).
  explicit THIFormatStr(int count);

  THIFormatStr(const THIFormatStr&) = delete;
  THIFormatStr& operator=(const THIFormatStr&) = delete;

  // Setting: the template, e.g. "Источник %1 файлов Приёмник %2 файлов".
  std::string Template;

  // Format input: the value serves unbound parameters (and is used up by them).
  void doFormat(TData& data, std::uint16_t index);
  // Data output: the text of the last result (empty before the first).
  void Result(TData& data, std::uint16_t index);

  // Result output.
  EventLink onResult;

  // Parameter `number`, counted from 1 ("%1"): Params[number - 1].
  EventLink& Param(int number) { return Params.at(static_cast<std::size_t>(number - 1)); }

  // The parameters' data inputs.
  std::vector<EventLink> Params;

  // The text for `template_text` and the parameter texts, as doFormat builds it.
  static std::string Format(const std::string& template_text, const std::vector<std::string>& params);

 private:
  std::mutex result_mutex_;
  std::string last_result_;
};

}  // namespace replivo
