// THIButton: a push button showing its caption.
//
// The click output fires on the window thread when the user presses the
// button (mouse, or the space bar while it has the focus) with a copy of
// Data, the button's data value (empty unless set). The button is bound to
// no key of its window: Enter and Esc press no button.
#pragma once

#include <cstdint>
#include <string>

#include "platform/elements/control.h"
#include "platform/links/data.h"

namespace replivo {

class THIButton final : public THIControl {
 public:
  explicit THIButton(THIMainForm& form);
  ~THIButton() override;

  // Settings. SetColor gives the button's face.
  void SetCaption(const std::string& caption);

  // The value the click output carries.
  TData Data;

  // Click output.
  EventLink onClick;

  ui::Button& Button() const;

  // What a press does; the native button's click calls it.
  void Click();
};

}  // namespace replivo
