// For window tests over the Qt backend: the Qt widgets behind the visual
// element kinds, found by argument-dependent lookup from any test of the
// kinds or the scheme. Window thread only.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QWidget>

#include "platform/elements/button.h"
#include "platform/elements/control.h"
#include "platform/elements/edit_ex.h"
#include "platform/elements/label.h"
#include "platform/elements/main_form.h"
#include "platform/elements/memo.h"
#include "platform/elements/progress_bar.h"
#include "platform/elements/status_bar.h"
#include "platform/ui/qt/captioned_edit.h"
#include "platform/ui/qt/form_window.h"
#include "platform/ui/qt/testing/native_widgets.h"

namespace replivo {

inline ui::qt::FormWindow* WindowOf(const THIMainForm& form) { return ui::qt::WindowOf(*form.Window()); }
// The control's outermost widget.
inline QWidget* WidgetOf(const THIControl& control) { return ui::qt::WidgetOf(control.Control()); }
// The widget that takes the control's focus; nullptr for none.
inline QWidget* FocusWidgetOf(const THIControl& control) { return ui::qt::FocusWidgetOf(control.Control()); }

inline QPushButton* ButtonOf(const THIButton& button) { return ui::qt::ButtonOf(button.Button()); }
inline QProgressBar* BarOf(const THIProgressBar& bar) { return ui::qt::BarOf(bar.Bar()); }
inline ui::qt::CaptionedEdit* BoxOf(const THIEditEx& edit) { return ui::qt::BoxOf(edit.Box()); }
inline QLineEdit* EditOf(const THIEditEx& edit) { return BoxOf(edit)->Edit(); }
inline QToolButton* BrowseButtonOf(const THIEditEx& edit) { return BoxOf(edit)->BrowseButton(); }
inline QLabel* LabelOf(const THILabel& label) { return ui::qt::LabelOf(label.Label()); }
inline QPlainTextEdit* EditOf(const THIMemo& memo) { return ui::qt::EditOf(memo.List()); }
inline QStatusBar* BarOf(const THIStatusBar& bar) { return ui::qt::BarOf(bar.Bar()); }
inline QLabel* AreaOf(const THIStatusBar& bar) { return ui::qt::AreaOf(bar.Bar()); }

}  // namespace replivo
