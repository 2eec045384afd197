/*
 * Implements the toolkit-neutral form and control interfaces on Qt widgets. The Make functions at
 * the end build a form, then controls whose widgets are children of its window. Calls go from an
 * interface through ControlOf, or an override in the concrete class, to the widget; user actions
 * come back through callbacks that are looked up when the action happens, so they may be set late
 * or left empty. Texts are converted on the way in and out. Window and controls both delete
 * widgets, so the pointers to them are guarded and a form and its controls may be destroyed in
 * either order.
 */
#include "platform/ui/qt/native_controls.h"

#include <algorithm>
#include <limits>

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "platform/ui/font.h"
#include "platform/ui/qt/captioned_edit.h"
#include "platform/ui/qt/colours.h"
#include "platform/ui/qt/control_look.h"
#include "platform/ui/qt/image_data.h"
#include "platform/ui/qt/scheme_font.h"
#include "platform/ui/qt/testing/native_widgets.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui::qt {
namespace {

QFont FontAtScreenDpi(const std::string& family, int points) {
  // Points are resolved with the primary screen's DPI, whichever screen the window is on.
  return FontFor(ToQt(family), points, PrimaryScreenDpi());
}

// A text as our texts give line breaks: "\r\n" for each of Qt's "\n".
std::string WithWindowsBreaks(const QString& text) {
  // Copied because QString::replace works in place; "a\nb" comes out as "a\r\nb".
  QString copy = text;
  copy.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return FromQt(copy);
}

// What the controls share: geometry, font, hint, showing; by default the
// background is the widget's Window role and the 3-D look its frame, where
// it is a QFrame.
template <class Interface>
class ControlOf : public Interface, public NativeControl {
 public:
  // False once the form's window has taken the widget with it. SetBounds, SetHint and Show use
  // widget_ unchecked, so they need this to be true.
  bool Exists() const override { return widget_ != nullptr; }
  void SetBounds(int left, int top, int width, int height) override { widget_->setGeometry(left, top, width, height); }
  // Qualified with qt:: because the member of the same name hides the free function.
  void SetColour(std::uint32_t colour) override { qt::SetColour(widget_, QPalette::Window, colour); }
  void SetFont(const std::string& family, int points, std::uint32_t colour) override {
    ApplyFont(widget_, FontAtScreenDpi(family, points), DecodeColour(colour));
  }
  void SetSunken(bool on) override {
    // Push buttons, progress bars and status bars are no QFrames: the cast gives null and the call
    // does nothing.
    if (auto* frame = qobject_cast<QFrame*>(widget_.data())) qt::SetSunken(frame, on);
  }
  void SetHint(const std::string& text) override { widget_->setToolTip(ToQt(text)); }
  void Show() override { widget_->show(); }

 protected:
  ControlOf(ui::Form& form, QWidget* widget) : NativeControl(form, widget) {}
};

class QtButton final : public ControlOf<ui::Button> {
 public:
  explicit QtButton(ui::Form& form) : ControlOf(form, new QPushButton(WindowOf(form))) {
    QPushButton* button = Button();
    // Bound to no key of the window: Enter and Esc press no button.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    // The connection ends with the button, which ~NativeControl deletes, so the captured `this` is
    // not used after the control is gone.
    QObject::connect(button, &QPushButton::clicked, button, [this] {
      if (on_click) on_click();
    });
  }

  // A static_cast is enough, as the constructor put a QPushButton into widget_; the like accessors
  // of the other controls rest on the same rule.
  QPushButton* Button() const { return static_cast<QPushButton*>(widget_.data()); }

  void SetCaption(const std::string& caption) override { Button()->setText(ToQt(caption)); }
  // A push button's face is painted in the Button role, not in the Window role that the shared
  // version sets.
  void SetColour(std::uint32_t colour) override { qt::SetColour(Button(), QPalette::Button, colour); }
};

class QtProgressBar final : public ControlOf<ui::ProgressBar> {
 public:
  explicit QtProgressBar(ui::Form& form) : ControlOf(form, new QProgressBar(WindowOf(form))) {
    QProgressBar* bar = Bar();
    bar->setOrientation(Qt::Horizontal);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setRange(0, 100);
    bar->setValue(0);
  }

  QProgressBar* Bar() const { return static_cast<QProgressBar*>(widget_.data()); }

  void SetColour(std::uint32_t colour) override {
    // The groove is drawn in Base by some styles and in Window by others.
    qt::SetColour(Bar(), QPalette::Window, colour);
    qt::SetColour(Bar(), QPalette::Base, colour);
  }
  void SetBarColour(std::uint32_t colour) override { qt::SetColour(Bar(), QPalette::Highlight, colour); }
  void SetSmooth(bool) override {
    // Qt's bars fill continuously in every style this program meets; the
    // blocky fill of the classic Windows bar has no counterpart to switch.
  }
  // Qt resets the bar when its current value lies outside the new range, so the range is best set
  // before the position.
  void SetRange(int min, int max) override { Bar()->setRange(min, max); }
  void SetPosition(int position) override {
    QProgressBar* bar = Bar();
    // QProgressBar ignores a value outside its range: with 0 to 100, setting 150 leaves the
    // position as it was.
    bar->setValue(position);
    // Painted at once instead of being queued, so the bar moves even while the window thread is
    // busy and handles no events.
    bar->repaint();
  }
  int Position() const override { return Bar()->value(); }
};

class QtCaptionedEdit final : public ControlOf<ui::CaptionedEdit> {
 public:
  explicit QtCaptionedEdit(ui::Form& form) : ControlOf(form, new qt::CaptionedEdit(WindowOf(form))) {
    qt::CaptionedEdit* box = Box();
    // QLineEdit stops at 32767 characters by default and would cut a longer text.
    Edit()->setMaxLength(std::numeric_limits<int>::max());
    QObject::connect(box->BrowseButton(), &QToolButton::clicked, box, [this] {
      if (on_browse) on_browse();
    });
  }

  qt::CaptionedEdit* Box() const { return static_cast<qt::CaptionedEdit*>(widget_.data()); }
  QLineEdit* Edit() const { return Box()->Edit(); }
  // Focus and tab order go to the inner line edit, not to the box around it; ChainTabOrder gets it
  // through FocusWidgetOf.
  QWidget* FocusWidget() const override { return Edit(); }

  void SetColour(std::uint32_t colour) override { qt::SetColour(Edit(), QPalette::Base, colour); }
  void SetFont(const std::string& family, int points, std::uint32_t colour) override {
    const QFont font = FontAtScreenDpi(family, points);
    const QColor text = DecodeColour(colour);
    // Box, caption and field are set one by one, so the result does not rest on what children
    // inherit from their parent.
    ApplyFont(Box(), font, text);
    ApplyFont(Box()->Caption(), font, text);
    ApplyFont(Edit(), font, text);
  }
  void SetSunken(bool on) override { Box()->SetSunken(on); }

  void SetCaption(const std::string& caption) override { Box()->SetCaption(ToQt(caption)); }
  void SetCaptionColour(std::uint32_t colour) override { qt::SetColour(Box()->Caption(), QPalette::Window, colour); }
  // Unlike ShowText, this lets the edit's signals through and leaves the caret at the end.
  void SetText(const std::string& path) override { Edit()->setText(PathToQt(path)); }
  void ShowText(const std::string& path) override {
    QLineEdit* edit = Edit();
    // setText moves the caret to the end, so its place is kept and put back below, limited to the
    // new length: a caret at 10 lands at 4 when the new text has 4 characters.
    const int caret = edit->cursorPosition();
    const QString shown = PathToQt(path);
    // Signals blocked: a text shown by the program is no user change.
    const bool blocked = edit->blockSignals(true);
    edit->setText(shown);
    edit->setCursorPosition(std::min(caret, static_cast<int>(shown.size())));
    // Restores the earlier state instead of plain false, so signals that a caller had already
    // blocked stay blocked.
    edit->blockSignals(blocked);
  }
  // Uses the path conversion, the counterpart of the one in SetText and ShowText, not the one for
  // captions and hints.
  std::string Text() const override { return PathFromQt(Edit()->text()); }
  void SetCueText(const std::string& text) override { Box()->SetCueText(ToQt(text)); }
  void SetReadOnly(bool on) override { Edit()->setReadOnly(on); }
  // Changes only what is displayed; Text() still returns the characters typed.
  void SetPassword(bool on) override { Edit()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }
  void SetMaxLength(int limit) override {
    // 0 is the largest limit there is, as for the system's edit control.
    Edit()->setMaxLength(limit > 0 ? limit : std::numeric_limits<int>::max());
  }
  void SetBrowseVisible(bool on) override { Box()->SetBrowseVisible(on); }
  void SetBrowseImage(const Image& image) override { Box()->BrowseButton()->setIcon(IconOf(image)); }
  Rect BrowseButtonOnScreen() const override {
    const QToolButton* button = Box()->BrowseButton();
    // Screen coordinates, which hold only until the window is moved or the box is laid out again.
    const QPoint top_left = button->mapToGlobal(QPoint(0, 0));
    return Rect{top_left.x(), top_left.y(), button->width(), button->height()};
  }
};

class QtLabel final : public ControlOf<ui::Label> {
 public:
  explicit QtLabel(ui::Form& form) : ControlOf(form, new QLabel(WindowOf(form))) {
    QLabel* label = Label();
    // Plain text: an ampersand is shown as itself, a '<' never starts markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->setMargin(0);
    label->setIndent(0);
    // Without this the label would show its parent's background, and a colour set on its Window
    // role would not be seen.
    label->setAutoFillBackground(true);
  }

  QLabel* Label() const { return static_cast<QLabel*>(widget_.data()); }

  void SetText(const std::string& text) override { Label()->setText(DisplayText(text)); }
  // QLabel keeps "\n" breaks, so they are turned back into "\r\n" for the caller.
  std::string Text() const override { return WithWindowsBreaks(Label()->text()); }
  void SetWordWrap(bool on) override { Label()->setWordWrap(on); }
  void FitToText() override {
    QLabel* label = Label();
    // Without flags, size() breaks lines at "\n" but does not wrap: the result is as wide as the
    // longest line, even when word wrap is on.
    const QSize text_size = label->fontMetrics().size(0, label->text());
    // The contents margins are added around the text, so a frame does not cut into it.
    label->resize(text_size.grownBy(label->contentsMargins()));
  }
};

class QtLineList final : public ControlOf<ui::LineList> {
 public:
  explicit QtLineList(ui::Form& form) : ControlOf(form, new QPlainTextEdit(WindowOf(form))) {
    QPlainTextEdit* edit = Edit();
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The list has no length limit; an undo history would keep every line
    // twice and grow without end.
    edit->setUndoRedoEnabled(false);
    // Tab moves on to the next control instead of being typed into the list.
    edit->setTabChangesFocus(true);
    edit->setFocusPolicy(Qt::StrongFocus);
  }

  QPlainTextEdit* Edit() const { return static_cast<QPlainTextEdit*>(widget_.data()); }

  void SetColour(std::uint32_t colour) override { qt::SetColour(Edit(), QPalette::Base, colour); }
  void SetSunken(bool on) override { qt::SetSunken(Edit(), on); }
  void SetText(const std::string& text) override { Edit()->setPlainText(DisplayText(text)); }
  std::string Text() const override { return WithWindowsBreaks(Edit()->toPlainText()); }
  void SetReadOnly(bool on) override { Edit()->setReadOnly(on); }
  void SetScrollBars(bool horizontal, bool vertical) override {
    // A bar switched off is only hidden: it still holds the scroll position, which AddLineOnTop
    // sets through it.
    Edit()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    Edit()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
  void AddLineOnTop(const std::string& line) override {
    QPlainTextEdit* edit = Edit();
    // Inserting at the start touches only the new line: the document does
    // not rewrite what is below it, so an addition costs the same however
    // long the list is.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::Start);
    // The break ends the new line and pushes the former first line down. Adding "a" and then "b"
    // to an empty list gives "b\na\n", so an empty last line remains.
    cursor.insertText(DisplayText(line) + QLatin1Char('\n'));
    // Back to the top left, so the new line is in view even if the user had scrolled away.
    edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->minimum());
    edit->horizontalScrollBar()->setValue(edit->horizontalScrollBar()->minimum());
  }
  void Clear() override { Edit()->clear(); }
};

class QtStatusBar final : public ControlOf<ui::StatusBar> {
 public:
  // The label starts without a parent; addWidget below hands it to the bar.
  explicit QtStatusBar(ui::Form& form) : ControlOf(form, new QStatusBar(WindowOf(form))), area_(new QLabel()) {
    QStatusBar* bar = Bar();
    bar->setSizeGripEnabled(true);
    bar->setFocusPolicy(Qt::NoFocus);
    area_->setTextFormat(Qt::PlainText);
    area_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One area across the whole width.
    bar->addWidget(area_, 1);
  }

  QStatusBar* Bar() const { return static_cast<QStatusBar*>(widget_.data()); }
  QLabel* Area() const { return area_; }
  // Null keeps the bar out of ChainTabOrder, which passes over controls without a focus widget.
  QWidget* FocusWidget() const override { return nullptr; }

  void SetSizeGrip(bool on) override { Bar()->setSizeGripEnabled(on); }
  void SetText(const std::string& text) override { area_->setText(DisplayText(text)); }
  std::string Text() const override { return WithWindowsBreaks(area_->text()); }

 private:
  // A plain pointer, unlike widget_: it does not turn null with the bar, so it must not be used
  // once Exists() is false.
  QLabel* area_;  // owned by the bar
};

}  // namespace

// --- Form ----------------------------------------------------------------------

QtForm::QtForm() : window_(new FormWindow()) {
  // Tab never stops on the window itself; ClearFocus still gives it the
  // focus, so that no control keeps it and none is handed it when the window
  // becomes active again.
  window_->setFocusPolicy(Qt::NoFocus);
  // Gives the window a font before any SetFont; NativeControl's constructor does the same for a
  // control.
  ApplyFont(window_, SchemeFont());
  // With no callback set the window may close; a false goes back to FormWindow::closeEvent, which
  // then ignores the event.
  window_->on_close_request = [this] { return on_close_request ? on_close_request() : true; };
  window_->on_frame_changed = [this] {
    if (on_frame_changed) on_frame_changed();
  };
}

// Deletes the child widgets too. The window's callbacks capture `this`, so it must not outlive the
// form.
QtForm::~QtForm() { delete window_.data(); }

void QtForm::SetCaption(const std::string& caption) { window_->setWindowTitle(ToQt(caption)); }

// For a top-level widget, move() places the corner of the frame, not that of the client area.
void QtForm::MoveTo(Point outer_top_left) { window_->move(outer_top_left.x, outer_top_left.y); }

void QtForm::SetOuterSize(Size outer) { window_->SetOuterSize(QSize(outer.width, outer.height)); }

// The size that was asked for, without the bottom bar; FrameSize gives what the window takes up
// now.
Size QtForm::OuterSize() const {
  const QSize size = window_->OuterSize();
  return Size{size.width(), size.height()};
}

Size QtForm::FrameSize() const {
  // Includes frame and bottom bar: once fitted, an outer height of 300 with a bar of 22 gives 322
  // here, while OuterSize stays at 300.
  const QSize size = window_->frameGeometry().size();
  return Size{size.width(), size.height()};
}

Size QtForm::ClientSize() const {
  const QSize size = window_->ClientSize();
  return Size{size.width(), size.height()};
}

// Setting the same size again makes the window work out its client area anew, with the present
// frame and height of the bar.
void QtForm::Fit() { window_->SetOuterSize(window_->OuterSize()); }

void QtForm::SetColour(std::uint32_t colour) { qt::SetColour(window_, QPalette::Window, colour); }

void QtForm::SetFont(const std::string& family, int points, std::uint32_t colour) {
  ApplyFont(window_, FontAtScreenDpi(family, points), DecodeColour(colour));
}

void QtForm::SetIcon(const Image& icon) { window_->setWindowIcon(IconOf(icon)); }

void QtForm::Show() {
  // Clears a minimised state, so that showing a minimised window brings it back.
  window_->setWindowState(Qt::WindowNoState);
  window_->show();
}

bool QtForm::IsVisible() const { return window_->isVisible(); }

// The window reads the bar's size hint now; if a later font change alters it, the window follows
// at the next Fit.
void QtForm::SetBottomBar(StatusBar& bar) { window_->SetBottomBar(WidgetOf(bar)); }

void QtForm::ChainTabOrder(const std::vector<Control*>& ordered) {
  QWidget* previous = nullptr;
  for (const Control* control : ordered) {
    QWidget* focus = FocusWidgetOf(*control);
    // Skipped controls leave `previous` alone, so their neighbours are joined: button, label, edit
    // links the button to the edit.
    if (focus == nullptr || (focus->focusPolicy() & Qt::TabFocus) == 0) continue;
    // Qt's focus chain is a ring through the window, so the last control
    // leads back to the first.
    if (previous != nullptr) QWidget::setTabOrder(previous, focus);
    previous = focus;
  }
}

void QtForm::ClearFocus() {
  // Focusing the window itself leaves every control without the focus, also
  // once the window is active again after a dialog.
  window_->setFocus(Qt::OtherFocusReason);
}

// --- Controls ------------------------------------------------------------------

NativeControl::NativeControl(ui::Form& form, QWidget* widget) : widget_(widget) {
  FormWindow* window = WindowOf(form);
  // Done only when needed, because setParent hides the widget and resets its window flags.
  if (widget_->parentWidget() != window) widget_->setParent(window);
  widget_->setToolTip(QString());
  ApplyFont(widget_, SchemeFont());
}

// Already gone with the form's window when the form went first.
NativeControl::~NativeControl() { delete widget_.data(); }

// Unchecked cast: the form must be one that MakeForm built.
FormWindow* WindowOf(const ui::Form& form) { return static_cast<const QtForm&>(form).Window(); }

// ControlOf joins the interface and NativeControl as two bases, so the way from one to the other
// is a dynamic_cast; on a control of another kind the reference form throws std::bad_cast.
QWidget* WidgetOf(const ui::Control& control) { return dynamic_cast<const NativeControl&>(control).Widget(); }

QWidget* FocusWidgetOf(const ui::Control& control) {
  return dynamic_cast<const NativeControl&>(control).FocusWidget();
}

// These casts are unchecked: the control must come from the matching Make function below. The
// pointer returned stays owned by the control and the window.
QPushButton* ButtonOf(const ui::Button& button) { return static_cast<const QtButton&>(button).Button(); }
QProgressBar* BarOf(const ui::ProgressBar& bar) { return static_cast<const QtProgressBar&>(bar).Bar(); }
CaptionedEdit* BoxOf(const ui::CaptionedEdit& box) { return static_cast<const QtCaptionedEdit&>(box).Box(); }
QLabel* LabelOf(const ui::Label& label) { return static_cast<const QtLabel&>(label).Label(); }
QPlainTextEdit* EditOf(const ui::LineList& list) { return static_cast<const QtLineList&>(list).Edit(); }
QStatusBar* BarOf(const ui::StatusBar& bar) { return static_cast<const QtStatusBar&>(bar).Bar(); }
QLabel* AreaOf(const ui::StatusBar& bar) { return static_cast<const QtStatusBar&>(bar).Area(); }

}  // namespace replivo::ui::qt

namespace replivo::ui {

// The caller owns what the makers return. The form passed to a control's maker must still have its
// window, which becomes the widget's parent.
std::unique_ptr<Form> MakeForm() { return std::make_unique<qt::QtForm>(); }
std::unique_ptr<Button> MakeButton(Form& form) { return std::make_unique<qt::QtButton>(form); }
std::unique_ptr<ProgressBar> MakeProgressBar(Form& form) { return std::make_unique<qt::QtProgressBar>(form); }
std::unique_ptr<CaptionedEdit> MakeCaptionedEdit(Form& form) { return std::make_unique<qt::QtCaptionedEdit>(form); }
std::unique_ptr<Label> MakeLabel(Form& form) { return std::make_unique<qt::QtLabel>(form); }
std::unique_ptr<LineList> MakeLineList(Form& form) { return std::make_unique<qt::QtLineList>(form); }
std::unique_ptr<StatusBar> MakeStatusBar(Form& form) { return std::make_unique<qt::QtStatusBar>(form); }

}  // namespace replivo::ui
