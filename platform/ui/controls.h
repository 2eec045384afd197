// The controls of a form, as the visual element kinds need them.
//
// Each Make* function creates the native control as a child of `form`'s
// window, hidden until Show, in the scheme font (font.h), black, with no
// hint. The object owns its native control and destroys it with itself;
// when the form goes first, the native control goes with the form's window
// and Exists() turns false (nothing else may be called then).
//
// Texts are UTF-8; a "\r\n" in a text is a line break, and texts read back
// give each line break as "\r\n". Paths (the edit box's text) are the file
// system's bytes, unchanged. Colours are colour values (colour.h).
//
// Threads: window thread only, every call and every callback. The element
// kinds hand changes from other threads over through their control channel
// (control_channel.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/geometry.h"

namespace replivo::ui {

class Form;
class Image;

class Control {
 public:
  virtual ~Control() = default;

  virtual bool Exists() const = 0;
  // In the form's client coordinates, fixed pixels.
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  // The kind's background: a button's face, an edit part's or a list's
  // ground, a bar's groove, a label's or a status bar's ground.
  virtual void SetColour(std::uint32_t colour) = 0;
  // `family` at `points` with the pixel height the screen's dpi gives it
  // (font.h), in `colour`.
  virtual void SetFont(const std::string& family, int points, std::uint32_t colour) = 0;
  // The 3-D look: on, a sunken edge; off, no edge at all. Kinds that draw no
  // edge of their own (buttons, bars) ignore it.
  virtual void SetSunken(bool on) = 0;
  // Hint text (tooltip); empty for none.
  virtual void SetHint(const std::string& text) = 0;
  virtual void Show() = 0;
};

// A push button showing its caption, bound to no key of its window (Enter
// and Esc press no button); takes the focus by Tab and by a click.
class Button : public Control {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  // The user pressed the button (mouse, or the space bar while focused).
  std::function<void()> on_click;
};

// A horizontal bar with a smooth fill and no text, over the range 0 to 100
// and at 0 when created; never takes the focus.
class ProgressBar : public Control {
 public:
  virtual void SetBarColour(std::uint32_t colour) = 0;
  // A continuous fill rather than blocks.
  virtual void SetSmooth(bool on) = 0;
  virtual void SetRange(int min, int max) = 0;
  // Within the range; the bar is repainted before the call returns.
  virtual void SetPosition(int position) = 0;
  virtual int Position() const = 0;
};

// A caption above a one-line edit part, with a browse button inside the
// edit part's right end. The caption is left-aligned and sized to its text;
// the edit part fills the rest of the height. The browse button is as high
// as the edit part's inside and max(24, height - caption height) wide; the
// edit part keeps that width free, so typed text never runs under it. The
// button shows an image, no text, and never takes the keyboard focus; the
// edit part takes it by Tab. SetColour and SetSunken concern the edit part.
class CaptionedEdit : public Control {
 public:
  virtual void SetCaption(const std::string& caption) = 0;
  // The caption's background.
  virtual void SetCaptionColour(std::uint32_t colour) = 0;
  // Sets the edit part's text (a path).
  virtual void SetText(const std::string& path) = 0;
  // Shows `path` in place of the text, keeping the caret at its character
  // position as far as the new text allows (at the end when it is shorter);
  // counts as no change by the user.
  virtual void ShowText(const std::string& path) = 0;
  virtual std::string Text() const = 0;
  // Grey text shown while the edit part is empty and unfocused.
  virtual void SetCueText(const std::string& text) = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual void SetPassword(bool on) = 0;
  // 0: the largest limit there is.
  virtual void SetMaxLength(int limit) = 0;
  virtual void SetBrowseVisible(bool on) = 0;
  // The magnifying glass (Image::Magnifier) unless set.
  virtual void SetBrowseImage(const Image& image) = 0;
  // The browse button's rectangle in screen coordinates.
  virtual Rect BrowseButtonOnScreen() const = 0;
  // The browse button was clicked.
  std::function<void()> on_browse;
};

// A text, left-aligned and wrapped at word boundaries unless set otherwise,
// with an ampersand shown as itself (no mnemonic); opaque: it fills its
// ground with its colour. It keeps its size and cuts off what does not fit
// at its bottom edge. Never takes the focus.
class Label : public Control {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetWordWrap(bool on) = 0;
  // Takes the size of its text: as wide and as high as its lines.
  virtual void FitToText() = 0;
};

// A multi-line, unwrapped list of lines, editable by the user unless set
// read-only, keeping its selection visible when it loses the focus; Tab
// moves the focus on instead of typing a tab. Both scroll bars unless set.
class LineList : public Control {
 public:
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetReadOnly(bool on) = 0;
  virtual void SetScrollBars(bool horizontal, bool vertical) = 0;
  // `line` and a line break before the content, at a cost that does not grow
  // with the content; the view then shows the beginning.
  virtual void AddLineOnTop(const std::string& line) = 0;
  virtual void Clear() = 0;
};

// The bar along the bottom edge of a form (Form::SetBottomBar): one
// left-aligned text area across the whole width, a size grip at its right
// end unless set. Never takes the focus.
class StatusBar : public Control {
 public:
  virtual void SetSizeGrip(bool on) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual std::string Text() const = 0;
};

std::unique_ptr<Button> MakeButton(Form& form);
std::unique_ptr<ProgressBar> MakeProgressBar(Form& form);
std::unique_ptr<CaptionedEdit> MakeCaptionedEdit(Form& form);
std::unique_ptr<Label> MakeLabel(Form& form);
std::unique_ptr<LineList> MakeLineList(Form& form);
std::unique_ptr<StatusBar> MakeStatusBar(Form& form);

}  // namespace replivo::ui
