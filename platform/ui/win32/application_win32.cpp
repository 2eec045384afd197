#include "platform/ui/application.h"

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <ole2.h>

#include "platform/host/host.h"
#include "platform/ui/image.h"
#include "platform/ui/win32/image_data.h"
#include "platform/ui/win32/loop_win32.h"
#include "platform/ui/win32/win32_host.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui {
namespace {

// Window thread only, like everything of the loop.
struct LoopState {
  bool application_exists = false;
  int running_loops = 0;
  std::set<HWND> forms;
  std::vector<std::pair<const void*, std::function<void()>>> loop_end_calls;
  Image icon;
};

LoopState& Loop() {
  static LoopState state;
  return state;
}

void RunLoopEndCalls() {
  // A call may end objects that take their own calls away: each is looked
  // up again before it is made.
  std::vector<std::pair<const void*, std::function<void()>>> calls = Loop().loop_end_calls;
  for (auto& [owner, call] : calls) {
    const auto& now = Loop().loop_end_calls;
    if (std::any_of(now.begin(), now.end(), [owner = owner](const auto& entry) { return entry.first == owner; })) {
      call();
    }
  }
}

}  // namespace

namespace win32 {

void HandleMessage(MSG& message) {
  if (message.hwnd != nullptr) {
    HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
    if (root != nullptr && Loop().forms.count(root) != 0 && ::IsDialogMessageW(root, &message)) return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

void HandlePendingMessages() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleMessage(message);
  }
}

void AddForm(HWND form) { Loop().forms.insert(form); }
void RemoveForm(HWND form) { Loop().forms.erase(form); }

void AddLoopEndCall(const void* owner, std::function<void()> call) {
  if (!Loop().application_exists) return;
  Loop().loop_end_calls.emplace_back(owner, std::move(call));
}

void RemoveLoopEndCalls(const void* owner) {
  std::erase_if(Loop().loop_end_calls, [owner](const auto& entry) { return entry.first == owner; });
}

bool ApplicationExists() { return Loop().application_exists; }

const Image& ApplicationIcon() { return Loop().icon; }

}  // namespace win32

struct Application::State {
  std::unique_ptr<win32::Win32Host> host;
  bool ole_initialised = false;
  bool russian_ui = false;
};

Application::Application(int&, char**) : state_(std::make_unique<State>()) {
  // The plain initialisation, then the extended one for every class of the
  // common controls (bars, progress bars, status bars among them).
  ::InitCommonControls();
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  ::InitCommonControlsEx(&classes);
  // The folder dialog lives in a single-threaded apartment of this thread.
  state_->ole_initialised = SUCCEEDED(::OleInitialize(nullptr));
  // The system's own texts (the message box's button, the folder dialog)
  // in Russian, to match the window, where that language is installed.
  const LANGID russian = MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA);
  state_->russian_ui = ::SetThreadUILanguage(russian) == russian && ::GetThreadUILanguage() == russian;
  state_->host = std::make_unique<win32::Win32Host>();
  Loop().application_exists = true;
  host::Install(state_->host.get());
}

Application::~Application() {
  host::Install(nullptr);
  state_->host.reset();
  Loop().application_exists = false;
  Loop().loop_end_calls.clear();
  Loop().icon = Image();
  if (state_->ole_initialised) ::OleUninitialize();
}

bool Application::ToolkitTranslationsLoaded() const { return state_->russian_ui; }

int Application::Run() {
  MSG message{};
  int code = 0;
  ++Loop().running_loops;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) break;
    win32::HandleMessage(message);
  }
  --Loop().running_loops;
  RunLoopEndCalls();
  return code;
}

// Asks no window: the main window's accepted close is what calls this. With
// no loop running a quit message would wait for the next one and end it at
// once, so none is posted.
void Application::Quit() {
  if (Loop().running_loops > 0) ::PostQuitMessage(0);
}

void Application::SetIcon(const Image& icon) { Loop().icon = icon; }

}  // namespace replivo::ui
