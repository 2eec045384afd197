#include "platform/ui/folder_dialog.h"

#include <shobjidl.h>

#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/text_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui {
namespace {

// Releases a COM interface it holds.
template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;

  Interface* operator->() const { return pointer_; }
  Interface** Out() { return &pointer_; }
  void** OutVoid() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// `path` when it is a folder, else its nearest folder above that exists
// (a folder typed but not made yet opens at its parent); empty when none is.
std::wstring NearestFolder(std::wstring path) {
  while (!path.empty() && !IsFolder(path)) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return std::wstring();
    // A drive's root keeps its separator: "C:\" is the root, "C:" the drive's current folder.
    const std::size_t end = separator == 2 && path[1] == L':' ? 3 : separator;
    if (end == path.size()) return std::wstring();  // a root that is not there
    path.erase(end);
  }
  return path;
}

// The common item dialog in its folder-picking mode, in the apartment the
// Application opened on the window thread.
class Win32FolderDialog final : public FolderDialog {
 public:
  std::optional<std::string> PickFolder(Form* owner, const std::string& title,
                                        const std::string& initial_folder) override {
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                  dialog.OutVoid()))) {
      return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_NOCHANGEDIR);
    dialog->SetTitle(win32::Wide(title).c_str());
    const std::wstring initial = NearestFolder(win32::Wide(initial_folder));
    if (!initial.empty()) {
      ComRef<IShellItem> folder;
      if (SUCCEEDED(::SHCreateItemFromParsingName(initial.c_str(), nullptr, IID_IShellItem, folder.OutVoid()))) {
        dialog->SetFolder(folder.operator->());
      }
    }
    if (FAILED(dialog->Show(owner != nullptr ? win32::WindowOf(*owner) : nullptr))) return std::nullopt;
    ComRef<IShellItem> chosen;
    if (FAILED(dialog->GetResult(chosen.Out()))) return std::nullopt;
    // A location without a file-system path (a library, a phone) is empty
    // text, as the scheme expects.
    PWSTR path = nullptr;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return std::string();
    std::string result = win32::Utf8(path);
    ::CoTaskMemFree(path);
    return result;
  }
};

}  // namespace

FolderDialog& NativeFolderDialog() {
  static Win32FolderDialog dialog;
  return dialog;
}

}  // namespace replivo::ui
