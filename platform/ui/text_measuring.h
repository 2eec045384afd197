// The engine's measured texts and the label that shows them.
//
// The update pass shortens the paths of its from/to text to a width in
// pixels, measured by the host's text measurer (platform/host). Such a text
// shows whole, on one line, only in the font it was measured in and within
// the width it was shortened to; these tie both to the label that shows it.
//
// Window thread, while no engine runs (the host's measurers of a running
// pass keep the font they were made with).
#pragma once

namespace replivo::ui {

class Label;

// From now on the host's measurers, on every thread, measure in the font
// `label` draws its text in, and the label draws in exactly the font they
// measure (the backend turns off in it what would make a drawn line wider
// than its measured width: kerning, ligatures). Call it once the label's
// font is set. nullptr: back to the application's default font.
void MeasureTextsInFontOf(Label* label);

// The widest a line of `label`'s text may be, in pixels, and still show on
// one line: the label's width less its margins.
int LineWidth(const Label& label);

}  // namespace replivo::ui
