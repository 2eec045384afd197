/*
 * Lays out a caption, a line edit and a browse button by hand, without a Qt layout. Whatever can
 * change the measurements (caption text, frame, button visibility, font, style or size) ends in
 * Relayout, which recomputes all three rectangles. An event filter on the edit part swaps the cue
 * text with the focus and turns the picker keys into a click of the browse button.
 */
#include "platform/ui/qt/captioned_edit.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "platform/ui/qt/magnifier_image.h"

namespace replivo::ui::qt {
namespace {

constexpr int kMinBrowseWidth = 24;

}  // namespace

// The button is a child of the edit part, so it is positioned in that widget's coordinates and
// lies over its text area.
CaptionedEdit::CaptionedEdit(QWidget* parent)
    : QWidget(parent), caption_(new QLabel(this)), edit_(new QLineEdit(this)), browse_(new QToolButton(edit_)) {
  setFocusPolicy(Qt::NoFocus);
  caption_->setTextFormat(Qt::PlainText);
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  caption_->setFocusPolicy(Qt::NoFocus);
  edit_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  edit_->setFocusPolicy(Qt::StrongFocus);
  browse_->setFocusPolicy(Qt::NoFocus);
  // Without its own cursor the button would show the edit part's text beam.
  browse_->setCursor(Qt::ArrowCursor);
  browse_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  browse_->setIcon(QIcon(MagnifierImage()));
  browse_->setIconSize(QSize(16, 16));
  edit_->installEventFilter(this);
  Relayout();
}

void CaptionedEdit::SetCueText(const QString& text) {
  cue_ = text;
  // While the edit part has the focus the cue is only stored; FocusOut puts it up later.
  edit_->setPlaceholderText(edit_->hasFocus() ? QString() : cue_);
}

void CaptionedEdit::SetBrowseVisible(bool on) {
  browse_visible_ = on;
  browse_->setVisible(on);
  Relayout();
}

bool CaptionedEdit::OpensThePicker(const QKeyEvent& key) {
  // Keypad arrows carry KeypadModifier, which would otherwise defeat the exact comparisons below.
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  return (key.key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
         (key.key() == Qt::Key_F4 && modifiers == Qt::NoModifier);
}

bool CaptionedEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_) {
    // Qt keeps a placeholder while the edit has the focus; the cue text goes.
    if (event->type() == QEvent::FocusIn) edit_->setPlaceholderText(QString());
    if (event->type() == QEvent::FocusOut) edit_->setPlaceholderText(cue_);
    if (event->type() == QEvent::KeyPress && browse_visible_ && browse_->isEnabled() &&
        OpensThePicker(*static_cast<QKeyEvent*>(event))) {
      // The press runs the picker to its end (its dialog is modal); the box
      // may be gone by then if the window closed meanwhile.
      QPointer<QLineEdit> edit = edit_;
      browse_->click();
      if (edit) edit->setFocus(Qt::OtherFocusReason);
      // Consumes the key, and reads no member, as this object may no longer exist.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CaptionedEdit::SetCaption(const QString& text) {
  caption_->setText(text);
  Relayout();
}

void CaptionedEdit::SetSunken(bool on) {
  edit_->setFrame(on);
  Relayout();
}

void CaptionedEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Relayout();
}

void CaptionedEdit::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Relayout();
}

// For a box 200 wide and 40 high with a 13 pixel caption and a 2 pixel frame, the edit part is 27
// high and the button max(24, 27) = 27 wide, at x = 200 - 2 - 27 = 171 and 27 - 4 = 23 high.
void CaptionedEdit::Relayout() {
  const QSize caption = caption_->sizeHint();
  // An empty label still hints a height, so it is forced to 0.
  const int caption_height = caption_->text().isEmpty() ? 0 : caption.height();
  caption_->setGeometry(0, 0, caption_->text().isEmpty() ? 0 : caption.width(), caption_height);

  const int edit_height = std::max(0, height() - caption_height);
  edit_->setGeometry(0, caption_height, width(), edit_height);

  const int frame = edit_->hasFrame() ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit_) : 0;
  const int button_width = browse_visible_ ? std::max(kMinBrowseWidth, height() - caption_height) : 0;
  browse_->setGeometry(width() - frame - button_width, frame, button_width, std::max(0, edit_height - 2 * frame));
  edit_->setTextMargins(0, 0, button_width, 0);
}

}  // namespace replivo::ui::qt
