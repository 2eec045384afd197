// THILabel: a text, left-aligned and wrapped at word boundaries, with an
// ampersand shown as itself (no keyboard mnemonic). Opaque: it fills its
// background with its colour.
//
// With AutoSize off the label keeps its size and cuts off what does not fit
// at its bottom edge; with AutoSize on it takes the size of its text.
//
// doText replaces the text with the event value as text (empty clears it).
// From another thread the newest text wins; texts in between may be skipped.
// A "\r\n" in the text is a line break.
#pragma once

#include <cstdint>
#include <string>

#include "platform/elements/control.h"
#include "platform/links/data.h"

namespace replivo {

class THILabel final : public THIControl {
 public:
  explicit THILabel(THIMainForm& form);
  ~THILabel() override;

  // Settings.
  void SetCaption(const std::string& text);
  void SetAutoSize(bool on);
  void SetWordWrap(bool on);  // on unless set

  // Text input: any thread.
  void doText(TData& data, std::uint16_t index);

  // The text shown, "\r\n" for each line break (window thread).
  std::string Text() const;

  ui::Label& Label() const;

  void Init() override;

 private:
  void Apply(const std::string& text);
  bool auto_size_ = false;
};

}  // namespace replivo
