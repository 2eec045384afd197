// The Windows backend: directory search over FindFirstFileExW, attributes and
// times over GetFileAttributesExW, folders over CreateDirectoryW, the copy
// of win32_copy.cpp with its check of a source, and the settings file's verbs
// of win32_replace.cpp. Every path goes through win32::LongPath, so that
// names past 260 characters and either separator work.
//
// Folders below an open one (OpenFolderBeneath) are opened through whatever
// links (junctions, symbolic links) lie on the way, and then refused unless
// the folder the handle holds has a final path (GetFinalPathNameByHandleW)
// at or below the root's: Windows has no lookup that stays below a handle
// short of the native API. The handle is held without delete sharing, and
// Windows renames no folder while something below it is open, so while the
// folder is held neither it nor a folder above it can be swapped for a
// link: the copies and folders made into it by path land in it. (Wine, on
// Linux's rules, renames them all the same.)
#include "platform/fs/file_system_win32.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/fs/win32_copy.h"
#include "platform/fs/win32_path.h"
#include "platform/fs/win32_replace.h"

namespace replivo::fs {

namespace {

// 100 ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;
constexpr std::int64_t kTicksPerSecond = 10'000'000;

int LastError() {
  const DWORD error = ::GetLastError();
  return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

std::int64_t SizeOf(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((std::uint64_t{high} << 32) | low);
}

// Opened for reading its attributes only: no data access, every sharing
// mode, so that it never stands in anyone's way; BACKUP_SEMANTICS opens
// folders too. Follows links.
HANDLE OpenForAttributes(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What a failed look at `wide` means. Windows says ERROR_PATH_NOT_FOUND both
// for a folder on the path that is missing and for a file standing where a
// folder on the path would be; the nearest ancestor that is there tells the
// two apart, so that the second reads kNotFolderCode as ENOTDIR does on
// POSIX. Either way nothing is at the path. Other codes (access denied, a
// device not ready ...) say nothing about it.
Look LookOfError(const std::wstring& wide, int code) {
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_INVALID_DRIVE || code == ERROR_BAD_NETPATH ||
      code == ERROR_BAD_NET_NAME || code == kNotFolderCode) {
    return Look::Missing(code);
  }
  if (code != ERROR_PATH_NOT_FOUND) return Look::Failed(code);
  std::wstring ancestor = wide;
  for (;;) {
    const std::size_t cut = ancestor.find_last_of(L'\\');
    // Stop at "\\?\" (or a share's root): nothing above is a file.
    if (cut == std::wstring::npos || cut <= 4) return Look::Missing(code);
    ancestor.resize(cut);
    const DWORD attributes = ::GetFileAttributesW(ancestor.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) continue;
      return Look::Missing(code);
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Look::Missing(code) : Look::Missing(kNotFolderCode);
  }
}

// One look at a path, following a link (a reparse point) to what it leads to.
Look LookAt(const std::string& path) {
  std::wstring wide;
  if (const int error = win32::LongPath(path, wide)) return Look::Failed(error);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return LookOfError(wide, LastError());
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return Look::Found(PathInfo{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                FromFiletime(data.ftLastWriteTime), SizeOf(data.nFileSizeHigh, data.nFileSizeLow)});
  }
  // The attributes above are the link's own; opening goes through it.
  const HANDLE handle = OpenForAttributes(wide);
  if (handle == INVALID_HANDLE_VALUE) return LookOfError(wide, LastError());
  BY_HANDLE_FILE_INFORMATION info;
  const BOOL ok = ::GetFileInformationByHandle(handle, &info);
  const int error = ok ? 0 : LastError();
  ::CloseHandle(handle);
  if (!ok) return Look::Failed(error);
  return Look::Found(PathInfo{(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                              FromFiletime(info.ftLastWriteTime), SizeOf(info.nFileSizeHigh, info.nFileSizeLow)});
}

class Win32DirectorySearch final : public DirectorySearch {
 public:
  // `first` is the entry FindFirstFileExW gave; `handle` may be
  // INVALID_HANDLE_VALUE for a folder without a single entry.
  Win32DirectorySearch(HANDLE handle, const WIN32_FIND_DATAW& first, FolderId id)
      : handle_(handle), pending_(handle != INVALID_HANDLE_VALUE), data_(first), id_(id) {}
  ~Win32DirectorySearch() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::FindClose(handle_);
  }
  Win32DirectorySearch(const Win32DirectorySearch&) = delete;
  Win32DirectorySearch& operator=(const Win32DirectorySearch&) = delete;

  bool Next(DirEntry& entry) override {
    if (!pending_) {
      if (handle_ == INVALID_HANDLE_VALUE) return false;
      if (!::FindNextFileW(handle_, &data_)) {
        // The end of the listing, or an error that cut it short.
        const DWORD error = ::GetLastError();
        if (error != ERROR_NO_MORE_FILES) error_ = error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
        return false;
      }
    }
    pending_ = false;
    entry.name = win32::ToUtf8(data_.cFileName);
    // A link to a folder (a junction, a folder symbolic link) carries the
    // folder attribute itself, so it counts as a folder as on POSIX.
    entry.is_directory = (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
  }

  FolderId Id() const override { return id_; }
  int Error() const override { return error_; }

 private:
  HANDLE handle_;
  int error_ = 0;
  bool pending_;
  WIN32_FIND_DATAW data_;
  FolderId id_;
};

// The final path of what `handle` holds, in the NT namespace
// ("\Device\HarddiskVolume2\dest"), which every volume has, mounted on
// a drive letter or not. 0 or a GetLastError number.
int FinalPathOf(HANDLE handle, std::wstring& path) {
  path.resize(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_NT);
    if (length == 0) return LastError();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // too small: length is the size needed
  }
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return 0;
}

// Whether `path` is `root` or lies below it; both final paths, so spelled
// alike by the file system.
bool AtOrBelow(std::wstring_view path, std::wstring_view root) {
  if (!path.starts_with(root)) return false;
  return path.size() == root.size() || path[root.size()] == L'\\';
}

// A folder held open, with the final path it had when opened.
class Win32Folder final : public Folder {
 public:
  Win32Folder(const std::string& path, HANDLE handle, std::wstring final_path)
      : Folder(path), handle_(handle), final_path_(std::move(final_path)) {}
  ~Win32Folder() override { ::CloseHandle(handle_); }
  const std::wstring& final_path() const { return final_path_; }

 private:
  HANDLE handle_;
  std::wstring final_path_;
};

// Opens `path` as a folder, following links, sharing what `share` says.
// nullptr with `error` set: kNotFolderCode for a file on the way or at the
// path, as a look tells it.
std::unique_ptr<Win32Folder> OpenFolderHandle(const std::string& path, DWORD share, int& error) {
  std::wstring wide;
  if ((error = win32::LongPath(path, wide)) != 0) return nullptr;
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = LookOfError(wide, LastError()).error;
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info;
  std::wstring final_path;
  if (!::GetFileInformationByHandle(handle, &info)) {
    error = LastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    error = kNotFolderCode;
  } else {
    error = FinalPathOf(handle, final_path);
  }
  if (error != 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<Win32Folder>(path, handle, std::move(final_path));
}

// The settings verbs too (settings_disk.h): the one backend of this
// platform answers both interfaces.
class Win32FileSystem final : public FileSystem, public SettingsDisk {
 public:
  explicit Win32FileSystem(Win32Calls& calls) : calls_(calls) {}

  std::unique_ptr<DirectorySearch> OpenSearch(const std::string& folder, int& error) override {
    std::wstring wide;
    if ((error = win32::LongPath(folder, wide)) != 0) return nullptr;
    // The identity first: it also tells a folder from a file or nothing.
    const HANDLE handle = OpenForAttributes(wide);
    if (handle == INVALID_HANDLE_VALUE) {
      error = LastError();
      return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL ok = ::GetFileInformationByHandle(handle, &info);
    if (!ok) error = LastError();
    ::CloseHandle(handle);
    if (!ok) return nullptr;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      error = ERROR_DIRECTORY;
      return nullptr;
    }
    const FolderId id{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};

    if (wide.back() != L'\\') wide.push_back(L'\\');
    wide.push_back(L'*');
    WIN32_FIND_DATAW first;
    const HANDLE search = ::FindFirstFileExW(wide.c_str(), FindExInfoBasic, &first, FindExSearchNameMatch, nullptr,
                                             FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
      // A drive's root has no "." entry: an empty one has nothing at all.
      if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = LastError();
        return nullptr;
      }
    }
    return std::make_unique<Win32DirectorySearch>(search, first, id);
  }

  // The relative looks (InfoAt) are the layer's default over this one:
  // Windows has no look relative to an open folder's handle short of the
  // native API, and the full path is what GetFileAttributesExW takes.
  Look Info(const std::string& path) override { return LookAt(path); }

  // Held with every sharing, so that an open source folder stands in
  // nobody's way.
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int& error) override {
    return OpenFolderHandle(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, error);
  }

  std::unique_ptr<Folder> OpenFolderBeneath(const Folder& root, const std::string& relative, int& error) override {
    const auto* own = dynamic_cast<const Win32Folder*>(&root);
    if (own == nullptr) return FileSystem::OpenFolderBeneath(root, relative, error);
    // No delete sharing: held, it cannot be renamed or removed (see the top).
    std::unique_ptr<Win32Folder> folder =
        OpenFolderHandle(root.path() + relative, FILE_SHARE_READ | FILE_SHARE_WRITE, error);
    if (folder) {
      if (AtOrBelow(folder->final_path(), own->final_path())) return folder;
      error = kOutsideCode;
      return nullptr;
    }
    // Missing: below a link out, that is what to say (as a lookup that
    // meets the link on its way says it), so that a dry run tells it too.
    if (IsNotFound(error)) {
      for (std::string_view above = ParentPart(relative); !above.empty(); above = ParentPart(above)) {
        above.remove_suffix(1);
        int above_error = 0;
        const std::unique_ptr<Win32Folder> found =
            OpenFolderHandle(root.path() + std::string(above), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             above_error);
        if (found && !AtOrBelow(found->final_path(), own->final_path())) error = kOutsideCode;
        if (found || !IsNotFound(above_error)) break;
      }
    }
    return nullptr;
  }

  bool OnLocalDisk(const Folder& folder) override {
    const auto* own = dynamic_cast<const Win32Folder*>(&folder);
    if (own == nullptr) return FileSystem::OnLocalDisk(folder);
    // A share reached by its UNC name: the multiple UNC provider's device.
    if (own->final_path().starts_with(L"\\Device\\Mup\\")) return false;
    // A drive letter mapped to a share.
    std::wstring wide;
    if (win32::LongPath(folder.path(), wide) != 0) return true;
    std::wstring root(wide.size() + 2, L'\0');
    if (!::GetVolumePathNameW(wide.c_str(), root.data(), static_cast<DWORD>(root.size()))) return true;
    return ::GetDriveTypeW(root.c_str()) != DRIVE_REMOTE;
  }

  int MakeFolder(const std::string& path) override {
    std::wstring wide;
    if (const int error = win32::LongPath(path, wide)) return error;
    return ::CreateDirectoryW(wide.c_str(), nullptr) ? 0 : LastError();
  }

  int CopyFile(const std::string& source, const std::string& destination, const CopyProgress& progress,
               const std::atomic<std::int32_t>* cancel) override {
    return CopyFileWin32(calls_, source, destination, progress, cancel);
  }

  // The relative form is the layer's default over this one, as for the looks.
  int CheckReadable(const std::string& source) override { return CheckReadableWin32(calls_, source); }

  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override {
    return ReadSmallFileWin32(calls_, path, limit, error);
  }

  // The workers flush each copy before it is put in place; Flush is left
  // with nothing to wait for (the layer's default). The relative form goes
  // by the joined paths, as CopyFileAt does here.
  int CopyFileFlushed(const std::string& source, const std::string& destination, const CopyProgress& progress,
                      const std::atomic<std::int32_t>* cancel, WriteBack& /*write_back*/) override {
    return CopyFileWin32(calls_, source, destination, progress, cancel, /*flush=*/true);
  }
  int CopyFileAtFlushed(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                        const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                        WriteBack& write_back) override {
    return CopyFileFlushed(source_folder.path() + name, dest_folder.path() + name, progress, cancel, write_back);
  }

  std::optional<std::string> ReadWholeFile(const std::string& path, int& error) override {
    return ReadWholeFileWin32(calls_, path, error);
  }

  int ReplaceFile(const std::string& path, std::string_view contents) override {
    return ReplaceFileWin32(calls_, path, contents);
  }

  int MakeSettingsFolder(const std::string& folder) override { return MakeFolders(folder); }

 private:
  Win32Calls& calls_;
};

}  // namespace

FileTime FromFiletime(const FILETIME& time) {
  const std::int64_t ticks =
      static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime) - kEpochDifference;
  std::int64_t seconds = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {  // before 1970: the nanoseconds stay positive
    rest += kTicksPerSecond;
    --seconds;
  }
  return FileTime{seconds, static_cast<std::int32_t>(rest * 100)};
}

FILETIME ToFiletime(const FileTime& time) {
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(time.seconds * kTicksPerSecond + time.nanoseconds / 100 + kEpochDifference);
  return FILETIME{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
}

std::unique_ptr<FileSystem> NewWin32FileSystem(Win32Calls& calls) {
  return std::make_unique<Win32FileSystem>(calls);
}

std::unique_ptr<SettingsDisk> NewWin32SettingsDisk(Win32Calls& calls) {
  return std::make_unique<Win32FileSystem>(calls);
}

namespace {

Win32FileSystem& Backend() {
  static Win32FileSystem file_system(RealWin32Calls());
  return file_system;
}

}  // namespace

FileSystem& Default() { return Backend(); }

SettingsDisk& DefaultSettingsDisk() { return Backend(); }

}  // namespace replivo::fs
