#include "platform/ui/win32/control_of_win32.h"

#include <memory>
#include <string>

#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

class Win32LineList final : public ControlOf<ui::LineList> {
 public:
  explicit Win32LineList(ui::Form& form) {
    Create(form, WC_EDITW,
           ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_NOHIDESEL | ES_WANTRETURN | WS_HSCROLL | WS_VSCROLL |
               WS_TABSTOP,
           WS_EX_CLIENTEDGE);
    part_.background.Set(0xFF000005u);
    // No length limit (the default is 32K characters).
    ::SendMessageW(window_, EM_SETLIMITTEXT, 0, 0);
  }
  void SetText(const std::string& text) override { ::SetWindowTextW(window_, Wide(text).c_str()); }
  std::string Text() const override { return WindowText(window_); }
  void SetReadOnly(bool on) override { ::SendMessageW(window_, EM_SETREADONLY, on ? TRUE : FALSE, 0); }
  void SetScrollBars(bool horizontal, bool vertical) override {
    ::ShowScrollBar(window_, SB_HORZ, horizontal ? TRUE : FALSE);
    ::ShowScrollBar(window_, SB_VERT, vertical ? TRUE : FALSE);
  }
  void AddLineOnTop(const std::string& line) override {
    const std::wstring inserted = Wide(line) + L"\r\n";
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ::SendMessageW(window_, EM_SETSEL, 0, 0);
    ::SendMessageW(window_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(inserted.c_str()));
    // The user's selection stays on its text.
    const auto shift = static_cast<DWORD>(inserted.size());
    ::SendMessageW(window_, EM_SETSEL, start + shift, static_cast<LPARAM>(end + shift));
    ::SendMessageW(window_, WM_VSCROLL, SB_TOP, 0);
    ::SendMessageW(window_, WM_HSCROLL, SB_LEFT, 0);
  }
  void Clear() override { ::SetWindowTextW(window_, L""); }

 private:
  // Tab moves the focus on and Esc presses nothing: both go to the dialog
  // manager instead of the edit control (which in a dialog would close the
  // window on Esc).
  bool OnMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) override {
    if (message != WM_GETDLGCODE) return false;
    result = ::DefSubclassProc(window, message, wparam, lparam);
    const auto* key = reinterpret_cast<const MSG*>(lparam);
    if (key != nullptr && key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE)) {
      result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return true;
  }
};

}  // namespace
}  // namespace replivo::ui::win32

namespace replivo::ui {

std::unique_ptr<LineList> MakeLineList(Form& form) { return std::make_unique<win32::Win32LineList>(form); }

}  // namespace replivo::ui
