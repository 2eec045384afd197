/*
 * Both inputs wrap their work in a closure for Run, and AddLine or Clear then changes the list and
 * fires onChange. SetText writes to the list directly and so fires nothing.
 */
#include "platform/elements/memo.h"

#include "platform/elements/main_form.h"

namespace replivo {

THIMemo::THIMemo(THIMainForm& form) : THIControl(form, ui::MakeLineList(*form.Window())) {
  SetScrollBars(true, true);
}

THIMemo::~THIMemo() = default;

ui::LineList& THIMemo::List() const { return static_cast<ui::LineList&>(Control()); }

void THIMemo::SetText(const std::string& text) { List().SetText(text); }

void THIMemo::SetReadOnly(bool on) { List().SetReadOnly(on); }

void THIMemo::SetScrollBars(bool horizontal, bool vertical) { List().SetScrollBars(horizontal, vertical); }

void THIMemo::doAdd(TData& data, std::uint16_t) {
  // The text is taken out of the event value now, so the closure holds its own string and needs
  // nothing from the caller's data.
  Run([this, text = ToText(data)] { AddLine(text); });
}

void THIMemo::doClear(TData&, std::uint16_t) {
  Run([this] { Clear(); });
}

std::string THIMemo::Text() const { return List().Text(); }

void THIMemo::AddLine(const std::string& text) {
  List().AddLineOnTop(text);
  FireEmpty(onChange);
}

void THIMemo::Clear() {
  List().Clear();
  FireEmpty(onChange);
}

}  // namespace replivo
