#include "platform/elements/main_form.h"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>

#include "platform/elements/control.h"
#include "platform/links/start_actions.h"
#include "platform/ui/centring.h"
#include "platform/ui/colours.h"
#include "platform/ui/control_look.h"
#include "platform/ui/scheme_font.h"
#include "platform/ui/text_conversion.h"

namespace replivo {
namespace {

THIMainForm* main_form = nullptr;  // window thread only

}  // namespace

THIMainForm* THIMainForm::Main() { return main_form; }

THIMainForm::THIMainForm() : window_(new ui::FormWindow()), self_(std::make_shared<THIMainForm*>(this)) {
  if (main_form == nullptr) main_form = this;
  // Tab never stops on the window itself; ClearFocus still gives it the
  // focus, so that no control keeps it and none is handed it when the window
  // becomes active again.
  window_->setFocusPolicy(Qt::NoFocus);
  ui::ApplyFont(window_, ui::SchemeFont());
  ui::SetColour(window_, QPalette::Window, 0xFF00000Fu);
  window_->on_close_request = [this] { return RequestClose(); };
  window_->on_frame_changed = [this] {
    // The window system reported its frame only now: place the window again
    // with its real outer size, as long as it is open.
    if (placement_ != nullptr && window_->isVisible()) placement_(*this, false);
  };
  AddStartAction([weak = std::weak_ptr<THIMainForm*>(self_)] {
    if (std::shared_ptr<THIMainForm*> form = weak.lock()) (*form)->StartAction();
  });
}

THIMainForm::~THIMainForm() {
  if (main_form == this) main_form = nullptr;
  self_.reset();
  delete window_.data();
}

void THIMainForm::SetCaption(const std::string& caption) {
  const QString text = ui::ToQt(caption);
  window_->setWindowTitle(text);
  QGuiApplication::setApplicationDisplayName(text);
}

void THIMainForm::SetBounds(int left, int top, int width, int height) {
  window_->move(left, top);
  window_->SetOuterSize(QSize(width, height));
}

void THIMainForm::SetFont(const std::string& family, int points, std::uint32_t colour) {
  ui::ApplyFont(window_, ui::FontFor(ui::ToQt(family), points, ui::PrimaryScreenDpi()), ui::DecodeColour(colour));
}

void THIMainForm::SetColor(std::uint32_t colour) { ui::SetColour(window_, QPalette::Window, colour); }

void THIMainForm::SetFont(const QFont& font) { ui::ApplyFont(window_, font); }

void THIMainForm::SetIcon(const QIcon& icon) {
  window_->setWindowIcon(icon);
  QApplication::setWindowIcon(icon);
}

void THIMainForm::SetPlacement(Placement step) { placement_ = step; }

void THIMainForm::Init() {
  window_->SetOuterSize(window_->OuterSize());
  if (placement_ != nullptr) placement_(*this, false);
}

void THIMainForm::Show() {
  if (placement_ != nullptr) placement_(*this, false);
  window_->setWindowState(Qt::WindowNoState);
  window_->show();
}

void THIMainForm::CentreOnScreen(THIMainForm& form, bool closing) {
  if (closing) return;
  ui::FormWindow* window = form.Window();
  window->move(ui::CentredOrigin(ui::PrimaryScreenGeometry(), window->frameGeometry().size()));
}

void THIMainForm::AttachStatusBar(QWidget* bar) { window_->SetBottomBar(bar); }

bool THIMainForm::RequestClose() {
  if (ToInteger(Pull(ClosePermission)) != 0) return false;
  FireEmpty(onClose);
  if (placement_ != nullptr) placement_(*this, true);
  // Ends the loop without the close-all-windows round of quit(), which would
  // ask this window again.
  QCoreApplication::exit(0);
  return true;
}

void THIMainForm::StartAction() {
  ApplyTabOrder();
  FireEmpty(onStart);
  if (visible_) Show();
}

void THIMainForm::AddControl(THIControl* control) { controls_.push_back(control); }

void THIMainForm::RemoveControl(THIControl* control) { std::erase(controls_, control); }

void THIMainForm::ApplyTabOrder() {
  std::vector<THIControl*> ordered = controls_;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const THIControl* a, const THIControl* b) { return a->TabOrder() < b->TabOrder(); });
  QWidget* previous = nullptr;
  for (const THIControl* control : ordered) {
    QWidget* focus = control->FocusWidget();
    if (focus == nullptr || (focus->focusPolicy() & Qt::TabFocus) == 0) continue;
    // Qt's focus chain is a ring through the window, so the last control
    // leads back to the first.
    if (previous != nullptr) QWidget::setTabOrder(previous, focus);
    previous = focus;
  }
}

void THIMainForm::ClearFocus() {
  // Focusing the window itself leaves every control without the focus, also
  // once the window is active again after a dialog.
  window_->setFocus(Qt::OtherFocusReason);
}

}  // namespace replivo
