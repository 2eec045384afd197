#include "platform/elements/edit_ex.h"

#include <algorithm>
#include <limits>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "platform/elements/main_form.h"
#include "platform/ui/captioned_edit.h"
#include "platform/ui/control_look.h"
#include "platform/ui/scheme_font.h"
#include "platform/ui/text_conversion.h"

namespace replivo {

THIEditEx::THIEditEx(THIMainForm& form) : THIControl(form, new ui::CaptionedEdit(form.Window())) {
  ui::CaptionedEdit* box = Box();
  Edit()->setMaxLength(std::numeric_limits<int>::max());
  QObject::connect(box->BrowseButton(), &QToolButton::clicked, box, [this] { Browse(); });
}

THIEditEx::~THIEditEx() = default;

ui::CaptionedEdit* THIEditEx::Box() const { return static_cast<ui::CaptionedEdit*>(Widget()); }
QLineEdit* THIEditEx::Edit() const { return Box()->Edit(); }
QToolButton* THIEditEx::BrowseButton() const { return Box()->BrowseButton(); }
QWidget* THIEditEx::FocusWidget() const { return Edit(); }

void THIEditEx::SetCaption(const std::string& caption) { Box()->SetCaption(ui::ToQt(caption)); }

void THIEditEx::SetText(const std::string& text) { Edit()->setText(ui::PathToQt(text)); }

void THIEditEx::SetCueText(const std::string& text) { Box()->SetCueText(ui::ToQt(text)); }

void THIEditEx::SetColor(std::uint32_t colour) { ui::SetColour(Edit(), QPalette::Base, colour); }

void THIEditEx::SetCaptionColor(std::uint32_t colour) { ui::SetColour(Box()->Caption(), QPalette::Window, colour); }

void THIEditEx::SetCtl3D(bool on) { Box()->SetSunken(on); }

void THIEditEx::SetReadOnly(bool on) { Edit()->setReadOnly(on); }

void THIEditEx::SetPassword(bool on) { Edit()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

void THIEditEx::SetMaxLength(int limit) {
  // 0 is the largest limit there is, as for the system's edit control.
  Edit()->setMaxLength(limit > 0 ? limit : std::numeric_limits<int>::max());
}

void THIEditEx::SetBrowseButton(bool on) { Box()->SetBrowseVisible(on); }

void THIEditEx::SetBrowseImage(const QPixmap& image) { BrowseButton()->setIcon(QIcon(image)); }

void THIEditEx::ApplyFont(const QFont& font, const QColor& colour) {
  ui::ApplyFont(Box(), font, colour);
  ui::ApplyFont(Box()->Caption(), font, colour);
  ui::ApplyFont(Edit(), font, colour);
}

void THIEditEx::doText(TData&, std::uint16_t) {
  // Pulled here, on the caller's thread: the providers (global variables)
  // may be read from any thread, the widget only from the window thread.
  TData no_start;
  const std::string text = ReadText(Text, std::string(), no_start);
  Run([this, text] { Show(text); });
}

std::string THIEditEx::EditText() const { return ui::PathFromQt(Edit()->text()); }

void THIEditEx::Show(const std::string& text) {
  QLineEdit* edit = Edit();
  const int caret = edit->cursorPosition();
  const QString shown = ui::PathToQt(text);
  // Signals blocked: showing a text pulled from the scheme is no user change.
  const bool blocked = edit->blockSignals(true);
  edit->setText(shown);
  edit->setCursorPosition(std::min(caret, static_cast<int>(shown.size())));
  edit->blockSignals(blocked);
}

void THIEditEx::Browse() {
  Form().ClearFocus();
  QToolButton* button = BrowseButton();
  const QPoint top_left = button->mapToGlobal(QPoint(0, 0));
  const std::int64_t bottom = top_left.y() + button->height();  // exclusive, as a screen rectangle's
  const std::int64_t value = bottom * 65536 + top_left.x();
  // Kept to 32 bits as the event's integer is, wrapping like the sum would.
  FireInteger(onBrowse, static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace replivo
