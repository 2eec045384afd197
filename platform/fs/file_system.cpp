/*
 * Supplies the path-based defaults behind the interface's open-folder and flushed verbs, together
 * with the path string helpers. The folder defaults join `path()` and a name by plain
 * concatenation, which works because Folder's constructor guarantees a trailing separator. They
 * then call the by-path verb virtually, so a backend's override of Info or CopyFile takes effect
 * here too. The simple queries reduce a Look to a yes, a no or nullopt, and MakeFolders combines
 * them with the string helpers to find and create missing parents.
 */
#include "platform/fs/file_system.h"

#include <cerrno>
#include <utility>
#include <vector>

namespace replivo::fs {

namespace {

// Every trailing separator goes, not just one: "a//" must shrink to "a", or
// walking up through ParentPart would stand still.
std::string_view WithoutTrailingSeparators(std::string_view path) {
  while (!path.empty() && IsSeparator(path.back())) path.remove_suffix(1);
  return path;
}

}  // namespace

// An empty path becomes a lone separator, so names joined to it land in the root folder.
Folder::Folder(std::string path) : path_(WithTrailingSeparator(std::move(path))) {}

std::unique_ptr<Folder> FileSystem::OpenFolder(const std::string& path, int& error) {
  const Look look = Info(path);
  if (!look) {
    error = look.error;
    return nullptr;
  }
  if (!look->is_directory) {
    error = ENOTDIR;
    return nullptr;
  }
  return std::make_unique<Folder>(path);
}

Look FileSystem::InfoAt(const Folder& folder, const std::string& name) { return Info(folder.path() + name); }

std::unique_ptr<Folder> FileSystem::OpenFolderBeneath(const Folder& root, const std::string& relative, int& error) {
  // `root.path()` ends in a separator: "a/" with "b" opens "a/b", and with an empty `relative` it
  // opens "a/" again.
  return OpenFolder(root.path() + relative, error);
}

int FileSystem::MakeFolderAt(const Folder& parent, const std::string& name) { return MakeFolder(parent.path() + name); }

int FileSystem::CopyFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                           const CopyProgress& progress, const std::atomic<std::int32_t>* cancel) {
  return CopyFile(source_folder.path() + name, dest_folder.path() + name, progress, cancel);
}

int FileSystem::CheckReadable(const std::string& source) {
  const Look look = Info(source);
  // A Look can be not found and still carry error 0, as a default-constructed one does; returning
  // that 0 would report the source as readable.
  if (!look) return look.error != 0 ? look.error : kIoCode;
  return look->is_directory ? kIsFolderCode : 0;
}

int FileSystem::CheckReadableAt(const Folder& folder, const std::string& name) {
  return CheckReadable(folder.path() + name);
}

std::unique_ptr<WriteBack> FileSystem::OpenWriteBack(const std::string& root, int& /*error*/) {
  return std::make_unique<WriteBack>(root);
}

int FileSystem::CopyFileFlushed(const std::string& source, const std::string& destination,
                                const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                                WriteBack& /*write_back*/) {
  return CopyFile(source, destination, progress, cancel);
}

int FileSystem::CopyFileAtFlushed(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                                  WriteBack& /*write_back*/) {
  return CopyFileAt(source_folder, dest_folder, name, progress, cancel);
}

int FileSystem::CopyNewFileAt(const Folder& source_folder, const Folder& dest_folder, const std::string& name,
                              const CopyProgress& progress, const std::atomic<std::int32_t>* cancel,
                              WriteBack* write_back) {
  const Look there = InfoAt(dest_folder, name);
  if (there) return kExistsCode;
  // Only a missing name goes on to the copy. After a failed look the name may be taken, so its
  // error is returned instead.
  if (there.failed()) return there.error;
  if (write_back != nullptr) return CopyFileAtFlushed(source_folder, dest_folder, name, progress, cancel, *write_back);
  return CopyFileAt(source_folder, dest_folder, name, progress, cancel);
}

int FileSystem::Flush(WriteBack& /*write_back*/) { return 0; }

bool FileSystem::OnLocalDisk(const Folder& /*folder*/) { return true; }

std::optional<bool> FileSystem::IsDirectoryAt(const std::string& path) {
  const Look look = Info(path);
  if (!look) return std::nullopt;
  return look->is_directory;
}

std::optional<FileTime> FileSystem::LastWriteTime(const std::string& path) {
  const Look look = Info(path);
  if (!look) return std::nullopt;
  return look->last_write;
}

bool FileSystem::FolderExists(const std::string& path) {
  const Look look = Info(path);
  return look && look->is_directory;
}

bool FileSystem::FileExists(const std::string& path) {
  const Look look = Info(path);
  // The found test has to come first: a Look without a result holds a default PathInfo, whose
  // false `is_directory` would pass for a file.
  return look && !look->is_directory;
}

int FileSystem::MakeFolders(const std::string& path) {
  // Walk up to the first folder that exists, then create the missing ones
  // outermost first. Iterative, so a very deep path cannot exhaust the stack.
  std::vector<std::string> missing;
  std::string_view folder = WithoutTrailingSeparators(path);
  // With only "a" existing, "a/b//c/" collects "a/b//c", then "a/b", and stops at "a". For "/x"
  // the parent shrinks to empty, which ends the loop without asking about the root.
  while (!folder.empty()) {
    std::string candidate(folder);
    if (FolderExists(candidate)) break;
    // Moving `candidate` leaves `folder` valid, since that view points into `path`.
    missing.push_back(std::move(candidate));
    folder = WithoutTrailingSeparators(ParentPart(folder));
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const int error = MakeFolder(*it);
    if (error == 0) continue;
    // Someone else may have created it meanwhile; that is as good.
    const Look look = Info(*it);
    if (look && look->is_directory) continue;
    // A file in the way is collected as missing above, and MakeFolder then reports kExistsCode for
    // it; the second look turns that into kNotFolderCode.
    return look && error == kExistsCode ? kNotFolderCode : error;
  }
  return 0;
}

std::string NativePath(std::string path) {
  if constexpr (kSeparator != '/') {
    for (char& c : path) {
      if (IsSeparator(c)) c = kSeparator;
    }
  }
  return path;
}

std::string WithTrailingSeparator(std::string path) {
  if (path.empty() || !IsSeparator(path.back())) path.push_back(kSeparator);
  return path;
}

std::string_view ParentPart(std::string_view path) {
  // `i` counts characters kept, so the unsigned index `i - 1` cannot wrap, even for an empty path.
  // "a/b" gives "a/", but "a/b/" gives itself, so callers that want the parent strip trailing
  // separators first.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(0, i);
  }
  return {};
}

std::string_view ContainingFolder(std::string_view path) {
  return ParentPart(WithoutTrailingSeparators(path));
}

bool IsNotFound(int error) {
#ifdef _WIN32
  return error == 2 || error == 3;  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
#else
  return error == ENOENT;
#endif
}

bool HasSeparator(std::string_view path) {
  for (const char c : path) {
    if (IsSeparator(c)) return true;
  }
  return false;
}

}  // namespace replivo::fs
