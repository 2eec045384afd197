// For the window tests of the Qt backend: the Qt widgets behind the window
// layer's forms and controls, so a test can look at and poke the widgets
// themselves. Window thread only.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/qt/native_controls.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace replivo::ui::qt {

class CaptionedEdit;

// WindowOf, WidgetOf and FocusWidgetOf: native_controls.h.
QPushButton* ButtonOf(const ui::Button& button);
QProgressBar* BarOf(const ui::ProgressBar& bar);
CaptionedEdit* BoxOf(const ui::CaptionedEdit& box);
QLabel* LabelOf(const ui::Label& label);
QPlainTextEdit* EditOf(const ui::LineList& list);
QStatusBar* BarOf(const ui::StatusBar& bar);
// The status bar's one text area.
QLabel* AreaOf(const ui::StatusBar& bar);

}  // namespace replivo::ui::qt
