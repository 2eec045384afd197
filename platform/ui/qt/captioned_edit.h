// A captioned edit box: a caption above a one-line edit part, with a browse
// button inside the edit part's right end.
//
// The caption is left-aligned and sized to its text; the edit part fills the
// rest of the box's height. The browse button is as high as the edit part's
// inside and max(24, box height - caption height) wide; the edit part keeps
// that width free on its right, so typed text never runs under the button.
// The button shows a drawn magnifying glass, has no text and never takes the
// keyboard focus. The box itself draws no edge and no background.
//
// The keys that open a combo box's list, Alt+Down and F4, press the browse
// button while the edit part has the focus, so that a folder can be picked
// without a mouse; the focus is back in the edit part afterwards (the
// button's own press takes it away).
//
// Window thread only.
#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace replivo::ui::qt {

class CaptionedEdit final : public QWidget {
 public:
  explicit CaptionedEdit(QWidget* parent);

  QLabel* Caption() const { return caption_; }
  QLineEdit* Edit() const { return edit_; }
  QToolButton* BrowseButton() const { return browse_; }

  void SetCaption(const QString& text);
  // The edit part's 3-D look: a sunken edge, or none.
  void SetSunken(bool on);
  // Grey text shown while the edit part is empty and does not have the
  // keyboard focus (hidden while it has the focus, as a cue banner is).
  void SetCueText(const QString& text);
  QString CueText() const { return cue_; }
  // Whether the browse button is there.
  void SetBrowseVisible(bool on);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Relayout();
  static bool OpensThePicker(const QKeyEvent& key);

  QLabel* caption_;
  QLineEdit* edit_;
  QToolButton* browse_;
  QString cue_;
  bool browse_visible_ = true;
};

}  // namespace replivo::ui::qt
