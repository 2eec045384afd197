// THIStatusBar: the bar along the bottom edge of its window, one text area
// across the whole width, with a size grip at its right end.
//
// Created last, after every other control of the window; Init lays it along
// the window's bottom edge below the client area, which makes the window
// taller by the bar's height, and leaves it empty.
//
// doText writes the event value as text, left-aligned, into its one area
// and fires onChange on the window thread. From another thread the newest
// text wins.
#pragma once

#include <cstdint>
#include <string>

#include "platform/elements/control.h"
#include "platform/links/data.h"

namespace replivo {

class THIStatusBar final : public THIControl {
 public:
  explicit THIStatusBar(THIMainForm& form);
  ~THIStatusBar() override;

  // Settings.
  void SetSizeGrip(bool on);  // on unless set
  void SetText(const std::string& text);

  // Text input: any thread.
  void doText(TData& data, std::uint16_t index);

  // Change output (window thread).
  EventLink onChange;

  // The text of the area (window thread).
  std::string Text() const;

  ui::StatusBar& Bar() const;

  void Init() override;

 private:
  void Apply(const std::string& text);
};

}  // namespace replivo
