// THIEditEx: a captioned edit box (platform/ui/controls.h): a caption
// above a one-line edit part, with a browse button inside the edit part's
// right end.
//
// doText pulls the text from the Text data input (the text rule with an
// empty property) and shows it in the edit part, keeping the caret at its
// character position as far as the new text allows (at the end when the new
// text is shorter). It fires no change output. Called from another thread, the text is pulled on that thread and
// shown on the window thread.
//
// The other way round, what the edit part shows goes out as it stands,
// typed, pasted or shown (never the cue text): doSendText fires onText with
// it, and the CurrentText data output gives it. Window thread.
//
// A click on the browse button takes the keyboard focus away from every
// control of the window, then fires onBrowse with the button's bottom screen
// coordinate x 65536 + its left screen coordinate.
//
// The caption's colour is the window's (SetCaptionColor); SetColor and
// SetCtl3D concern the edit part.
#pragma once

#include <cstdint>
#include <string>

#include "platform/elements/control.h"
#include "platform/links/data.h"
#include "platform/ui/image.h"

namespace replivo {

class THIEditEx final : public THIControl {
 public:
  explicit THIEditEx(THIMainForm& form);
  ~THIEditEx() override;

  // Settings.
  void SetCaption(const std::string& caption);
  void SetText(const std::string& text);     // the edit part's text
  void SetCueText(const std::string& text);  // grey text while empty and unfocused
  void SetCaptionColor(std::uint32_t colour);
  void SetReadOnly(bool on);     // off unless set
  void SetPassword(bool on);     // off unless set
  void SetMaxLength(int limit);  // 0: the largest limit
  void SetBrowseButton(bool on);           // shown unless set
  void SetBrowseImage(const ui::Image& image);  // the magnifying glass unless set

  // Text input: value not used. Any thread.
  void doText(TData& data, std::uint16_t index);
  // Text data input, pulled by doText.
  EventLink Text;

  // Send-text input: value not used. Fires onText with the edit part's
  // text as a string.
  void doSendText(TData& data, std::uint16_t index);
  EventLink onText;
  // Data output: the edit part's text as a string.
  void CurrentText(TData& data, std::uint16_t index);

  // Browse-button output.
  EventLink onBrowse;

  // The edit part's text (window thread).
  std::string EditText() const;

  ui::CaptionedEdit& Box() const;

  // What a click on the browse button does.
  void Browse();

 private:
  void Show(const std::string& text);
};

}  // namespace replivo
