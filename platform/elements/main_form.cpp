/*
 * Runs a window from start to close. The constructor queues a start action, which chains the tab
 * order, fires onStart and then shows the window if visible_ is set. Controls add and remove
 * themselves in controls_, and self_ tells them and the queued action whether the form still
 * exists. An optional placement step positions the window before showing and is called once more
 * on closing.
 */
#include "platform/elements/main_form.h"

#include <algorithm>

#include "platform/elements/control.h"
#include "platform/elements/status_bar.h"
#include "platform/links/start_actions.h"
#include "platform/ui/application.h"
#include "platform/ui/centring.h"

namespace replivo {
namespace {

THIMainForm* main_form = nullptr;  // window thread only

}  // namespace

THIMainForm* THIMainForm::Main() { return main_form; }

THIMainForm::THIMainForm() : window_(ui::MakeForm()), self_(std::make_shared<THIMainForm*>(this)) {
  // A later form does not replace the first; after that one is destroyed, only a newly built form
  // can take the place.
  if (main_form == nullptr) main_form = this;
  window_->SetColour(0xFF00000Fu);
  window_->on_close_request = [this] { return RequestClose(); };
  window_->on_frame_changed = [this] {
    // The window system reported its frame only now: place the window again
    // with its real outer size, as long as it is open.
    if (placement_ != nullptr && window_->IsVisible()) placement_(*this, false);
  };
  // The action holds a weak pointer, so a form destroyed before it runs is skipped.
  AddStartAction([weak = std::weak_ptr<THIMainForm*>(self_)] {
    if (std::shared_ptr<THIMainForm*> form = weak.lock()) (*form)->StartAction();
  });
}

THIMainForm::~THIMainForm() {
  if (main_form == this) main_form = nullptr;
  // Expires the weak pointers first, so controls destroyed later do not call RemoveControl on this
  // form.
  self_.reset();
  window_.reset();
}

void THIMainForm::SetCaption(const std::string& caption) { window_->SetCaption(caption); }

void THIMainForm::SetBounds(int left, int top, int width, int height) {
  window_->MoveTo(ui::Point{left, top});
  window_->SetOuterSize(ui::Size{width, height});
}

void THIMainForm::SetFont(const std::string& family, int points, std::uint32_t colour) {
  window_->SetFont(family, points, colour);
}

void THIMainForm::SetColor(std::uint32_t colour) { window_->SetColour(colour); }

void THIMainForm::SetIcon(const ui::Image& icon) {
  window_->SetIcon(icon);
  ui::Application::SetIcon(icon);
}

void THIMainForm::SetPlacement(Placement step) { placement_ = step; }

void THIMainForm::Init() {
  window_->Fit();
  if (placement_ != nullptr) placement_(*this, false);
}

void THIMainForm::Show() {
  if (placement_ != nullptr) placement_(*this, false);
  window_->Show();
}

void THIMainForm::CentreOnScreen(THIMainForm& form, bool closing) {
  if (closing) return;
  ui::Form* window = form.Window();
  window->MoveTo(ui::CentredOrigin(ui::PrimaryScreenGeometry(), window->FrameSize()));
}

void THIMainForm::AttachStatusBar(THIStatusBar& bar) { window_->SetBottomBar(bar.Bar()); }

bool THIMainForm::RequestClose() {
  // Zero permits the close; any other integer keeps the window open, with onClose not fired.
  if (ToInteger(Pull(ClosePermission)) != 0) return false;
  FireEmpty(onClose);
  if (placement_ != nullptr) placement_(*this, true);
  ui::Application::Quit();
  return true;
}

void THIMainForm::StartAction() {
  // SetTabOrder only stores a number, so the window's chain is built here from the numbers set by
  // then.
  ApplyTabOrder();
  FireEmpty(onStart);
  if (visible_) Show();
}

void THIMainForm::AddControl(THIControl* control) { controls_.push_back(control); }

void THIMainForm::RemoveControl(THIControl* control) { std::erase(controls_, control); }

void THIMainForm::ApplyTabOrder() {
  std::vector<THIControl*> ordered = controls_;
  // Stable, so equal numbers keep creation order: A=1, B=0, C=1 gives B, A, C. Sorting a copy
  // leaves controls_ in creation order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const THIControl* a, const THIControl* b) { return a->TabOrder() < b->TabOrder(); });
  std::vector<ui::Control*> chain;
  for (const THIControl* control : ordered) chain.push_back(&control->Control());
  window_->ChainTabOrder(chain);
}

void THIMainForm::ClearFocus() { window_->ClearFocus(); }

}  // namespace replivo
