#include "platform/elements/memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/elements/main_form.h"
#include "platform/ui/control_look.h"
#include "platform/ui/text_conversion.h"

namespace replivo {

THIMemo::THIMemo(THIMainForm& form) : THIControl(form, new QPlainTextEdit(form.Window())) {
  QPlainTextEdit* edit = Edit();
  edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The list has no length limit; an undo history would keep every line
  // twice and grow without end.
  edit->setUndoRedoEnabled(false);
  edit->setTabChangesFocus(true);
  edit->setFocusPolicy(Qt::StrongFocus);
  SetScrollBars(true, true);
}

THIMemo::~THIMemo() = default;

QPlainTextEdit* THIMemo::Edit() const { return static_cast<QPlainTextEdit*>(Widget()); }

void THIMemo::SetColor(std::uint32_t colour) { ui::SetColour(Edit(), QPalette::Base, colour); }

void THIMemo::SetCtl3D(bool on) { ui::SetSunken(Edit(), on); }

void THIMemo::SetText(const std::string& text) { Edit()->setPlainText(ui::DisplayText(text)); }

void THIMemo::SetReadOnly(bool on) { Edit()->setReadOnly(on); }

void THIMemo::SetScrollBars(bool horizontal, bool vertical) {
  Edit()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  Edit()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void THIMemo::doAdd(TData& data, std::uint16_t) {
  Run([this, text = ToText(data)] { AddLine(text); });
}

void THIMemo::doClear(TData&, std::uint16_t) {
  Run([this] { Clear(); });
}

std::string THIMemo::Text() const {
  QString text = Edit()->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return ui::FromQt(text);
}

void THIMemo::AddLine(const std::string& text) {
  QPlainTextEdit* edit = Edit();
  // Inserting at the start touches only the new line: the document does not
  // rewrite what is below it, so an addition costs the same however long
  // the list is.
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::Start);
  cursor.insertText(ui::DisplayText(text) + QLatin1Char('\n'));
  edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->minimum());
  edit->horizontalScrollBar()->setValue(edit->horizontalScrollBar()->minimum());
  FireEmpty(onChange);
}

void THIMemo::Clear() {
  Edit()->clear();
  FireEmpty(onChange);
}

}  // namespace replivo
