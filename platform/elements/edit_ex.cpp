#include "platform/elements/edit_ex.h"

#include "platform/elements/main_form.h"

namespace replivo {

THIEditEx::THIEditEx(THIMainForm& form) : THIControl(form, ui::MakeCaptionedEdit(*form.Window())) {
  Box().on_browse = [this] { Browse(); };
}

THIEditEx::~THIEditEx() = default;

ui::CaptionedEdit& THIEditEx::Box() const { return static_cast<ui::CaptionedEdit&>(Control()); }

void THIEditEx::SetCaption(const std::string& caption) { Box().SetCaption(caption); }

void THIEditEx::SetText(const std::string& text) { Box().SetText(text); }

void THIEditEx::SetCueText(const std::string& text) { Box().SetCueText(text); }

void THIEditEx::SetCaptionColor(std::uint32_t colour) { Box().SetCaptionColour(colour); }

void THIEditEx::SetReadOnly(bool on) { Box().SetReadOnly(on); }

void THIEditEx::SetPassword(bool on) { Box().SetPassword(on); }

void THIEditEx::SetMaxLength(int limit) { Box().SetMaxLength(limit); }

void THIEditEx::SetBrowseButton(bool on) { Box().SetBrowseVisible(on); }

void THIEditEx::SetBrowseImage(const ui::Image& image) { Box().SetBrowseImage(image); }

void THIEditEx::doText(TData&, std::uint16_t) {
  // Pulled here, on the caller's thread: the providers (global variables)
  // may be read from any thread, the native control only from the window
  // thread.
  TData no_start;
  const std::string text = ReadText(Text, std::string(), no_start);
  Run([this, text] { Show(text); });
}

void THIEditEx::doSendText(TData&, std::uint16_t) { FireString(onText, EditText()); }

void THIEditEx::CurrentText(TData& data, std::uint16_t) { data = TData::String(EditText()); }

std::string THIEditEx::EditText() const { return Box().Text(); }

void THIEditEx::Show(const std::string& text) { Box().ShowText(text); }

void THIEditEx::Browse() {
  Form().ClearFocus();
  const ui::Rect button = Box().BrowseButtonOnScreen();
  const std::int64_t bottom = button.y + button.height;  // exclusive, as a screen rectangle's
  const std::int64_t value = bottom * 65536 + button.x;
  // Kept to 32 bits as the event's integer is, wrapping like the sum would.
  FireInteger(onBrowse, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace replivo
