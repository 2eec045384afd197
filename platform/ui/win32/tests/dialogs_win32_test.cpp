// The system's modal boxes as the backend shows them: the information box
// and the folder picker, driven from a watcher thread the way a user would.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "platform/ui/folder_dialog.h"
#include "platform/ui/form.h"
#include "platform/ui/message_box.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/text_win32.h"

namespace replivo::ui::win32 {
namespace {

// Waits on its own thread for a top-level window captioned `caption`, hands
// it to `act`, and gives up after a while (then the test fails, and the
// modal box is closed so the test does not hang).
class Watcher {
 public:
  Watcher(std::wstring caption, std::function<void(HWND)> act)
      : thread_([this, caption = std::move(caption), act = std::move(act)] {
          for (int i = 0; i < 400; ++i) {
            HWND window = ::FindWindowW(nullptr, caption.c_str());
            if (window != nullptr && ::IsWindowVisible(window)) {
              found_ = true;
              act(window);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
          }
        }) {}
  ~Watcher() { Join(); }
  bool Found() {
    Join();
    return found_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> found_{false};
  std::thread thread_;
};

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

TEST(InformationBoxTest, IsAnOwnerlessBoxWithTheTextItsCaptionAndOnlyAnOkButton) {
  std::wstring text;
  HWND owner = reinterpret_cast<HWND>(1);
  int buttons = 0;
  std::wstring button_text;
  Watcher watcher(L"HiAsm Info", [&](HWND box) {
    owner = ::GetWindow(box, GW_OWNER);
    text = WideWindowText(::GetDlgItem(box, 0xFFFF));
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) == L"Button" && ::IsWindowVisible(child)) {
        ++buttons;
        button_text = WideWindowText(child);
      }
    }
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  ShowInformationBox("Сделано в HiAsm.", "HiAsm Info");
  ASSERT_TRUE(watcher.Found());
  EXPECT_EQ(text, L"Сделано в HiAsm.");
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(buttons, 1) << "only OK";
  EXPECT_FALSE(button_text.empty());
}

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"replivo-dialog-" + std::to_wstring(std::random_device{}()) + L"-Фото";
    ASSERT_TRUE(::CreateDirectoryW(folder_.c_str(), nullptr));
  }
  void TearDown() override { ::RemoveDirectoryW(folder_.c_str()); }

  std::wstring folder_;
};

TEST_F(FolderDialogTest, ShowsTheTitleOwnedByTheFormAndCancelGivesNothing) {
  std::unique_ptr<Form> form = MakeForm();
  HWND owner = nullptr;
  Watcher watcher(L"Выберите источник копирования файлов", [&](HWND dialog) {
    owner = ::GetWindow(dialog, GW_OWNER);
    ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  const std::optional<std::string> picked =
      NativeFolderDialog().PickFolder(form.get(), "Выберите источник копирования файлов", Utf8(folder_));
  ASSERT_TRUE(watcher.Found());
  EXPECT_EQ(owner, WindowOf(*form));
  EXPECT_FALSE(picked.has_value());
}

TEST_F(FolderDialogTest, ConfirmingTheInitialFolderGivesItsPath) {
  // The user types the folder into the name box and confirms.
  Watcher watcher(L"Выберите приёмник", [&](HWND dialog) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The dialog's name box (the same id as the classic dialog's).
    ::SendMessageW(::GetDlgItem(dialog, 1152), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder_.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 60 && ::IsWindow(dialog); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::IsWindow(dialog)) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  const std::optional<std::string> picked = NativeFolderDialog().PickFolder(nullptr, "Выберите приёмник", Utf8(folder_));
  ASSERT_TRUE(watcher.Found());
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(Wide(*picked), folder_);
}

// A folder typed but not made yet: the dialog opens at the nearest folder of
// it that is, where a name typed alone means a folder in it.
TEST_F(FolderDialogTest, AMissingInitialFolderOpensAtItsNearestExistingFolder) {
  const std::wstring inner = folder_ + L"\\inner";
  ASSERT_TRUE(::CreateDirectoryW(inner.c_str(), nullptr));
  Watcher watcher(L"Выберите приёмник ещё не созданный", [&](HWND dialog) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::SendMessageW(::GetDlgItem(dialog, 1152), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"inner"));
    ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 60 && ::IsWindow(dialog); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (::IsWindow(dialog)) ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  const std::optional<std::string> picked =
      NativeFolderDialog().PickFolder(nullptr, "Выберите приёмник ещё не созданный", Utf8(folder_ + L"\\не создан\\ещё"));
  ::RemoveDirectoryW(inner.c_str());
  ASSERT_TRUE(watcher.Found());
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(Wide(*picked), inner);
}

}  // namespace
}  // namespace replivo::ui::win32
