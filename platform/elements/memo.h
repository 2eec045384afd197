// THIMemo: a multi-line text box with both scroll bars, editable by the
// user, keeping its selection visible when it loses the focus.
//
// doAdd puts the event value as text in as the new first line: the content
// becomes the text, a line break, then the previous content, so the newest
// line is always on top and after the first addition the content ends with
// a line break. The view shows the beginning, where the new line is. The
// cost of an addition does not grow with the length of the list.
// doClear empties the list. Each change fires onChange on the window thread.
//
// From another thread every addition and clearing is carried out, in the
// order they were fired.
#pragma once

#include <cstdint>
#include <string>

#include "platform/elements/control.h"
#include "platform/links/data.h"

namespace replivo {

class THIMemo final : public THIControl {
 public:
  explicit THIMemo(THIMainForm& form);
  ~THIMemo() override;

  // Settings.
  void SetText(const std::string& text);  // the initial content
  void SetReadOnly(bool on);              // off unless set
  void SetScrollBars(bool horizontal, bool vertical);  // both unless set

  // Add-line input and clear input: any thread.
  void doAdd(TData& data, std::uint16_t index);
  void doClear(TData& data, std::uint16_t index);

  // Change output (window thread).
  EventLink onChange;

  // The content, "\r\n" for each line break (window thread).
  std::string Text() const;

  ui::LineList& List() const;

 private:
  void AddLine(const std::string& text);
  void Clear();
};

}  // namespace replivo
