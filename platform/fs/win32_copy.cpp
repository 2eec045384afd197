#include "platform/fs/win32_copy.h"

#include <algorithm>
#include <memory>

#include "platform/fs/win32_io.h"
#include "platform/fs/win32_path.h"

namespace replivo::fs {

namespace {

using win32::Handle;
using win32::LastError;

constexpr std::size_t kMinBuffer = std::size_t{64} << 10;

// What Windows' own copy carries over to the new file.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool Cancelled(const std::atomic<std::int32_t>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed) != 0;
}

// Moves the data, chunk by chunk, from `in` to `out`.
int Transfer(Win32Calls& calls, HANDLE in, HANDLE out, std::int64_t size, const CopyProgress& progress,
             const std::atomic<std::int32_t>* cancel) {
  // Sized to the file between these bounds, so the many small files of a
  // tree do not each pay for a large allocation.
  const std::size_t buffer_size =
      std::clamp(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), kMinBuffer, kWin32CopyChunk);
  std::unique_ptr<char[]> buffer;
  std::int64_t copied = 0;
  for (;;) {
    if (Cancelled(cancel)) return kCancelledCode;
    if (copied >= size) return 0;
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
    const auto want = static_cast<DWORD>(std::min<std::int64_t>(size - copied, static_cast<std::int64_t>(buffer_size)));
    DWORD got = 0;
    if (!calls.Read(in, buffer.get(), want, &got)) return LastError();
    if (got == 0) return 0;  // shorter than it was: copied as far as it goes
    if (const int error = win32::WriteAll(calls, out, buffer.get(), got)) return error;
    copied += got;
    if (progress) progress(std::max(size, copied), copied);
  }
}

// The copy's first steps on its source, which CheckReadable takes too: the
// open for reading, then the tests that it is a file on a disk. 0 with `in`
// open and `info` its information, or the error.
int OpenSource(Win32Calls& calls, const std::wstring& from, Handle& in, BY_HANDLE_FILE_INFORMATION& info) {
  // No write sharing: nobody changes the source while it is copied, and a
  // source that someone is writing is refused rather than copied half old.
  in.Reset(calls.Create(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING,
                        FILE_FLAG_SEQUENTIAL_SCAN));
  if (!in.valid()) return LastError();
  ::SetLastError(NO_ERROR);
  const DWORD type = calls.Type(in.get());
  if (type != FILE_TYPE_DISK) {
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return LastError();
    return ERROR_INVALID_PARAMETER;
  }
  if (!calls.GetInformation(in.get(), &info)) return LastError();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ERROR_ACCESS_DENIED;
  return 0;
}

}  // namespace

int CheckReadableWin32(Win32Calls& calls, const std::string& source) {
  std::wstring from;
  if (const int error = win32::LongPath(source, from)) return error;
  Handle in(calls, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  return OpenSource(calls, from, in, info);
}

int CopyFileWin32(Win32Calls& calls, const std::string& source, const std::string& destination,
                  const CopyProgress& progress, const std::atomic<std::int32_t>* cancel, bool flush) {
  if (Cancelled(cancel)) return kCancelledCode;
  std::wstring from;
  std::wstring to;
  if (const int error = win32::LongPath(source, from)) return error;
  if (const int error = win32::LongPath(destination, to)) return error;

  Handle in(calls, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  if (const int error = OpenSource(calls, from, in, info)) return error;
  const auto size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);

  win32::TempFile out(calls);
  if (const int error = out.Create(win32::FolderPart(to))) return error;
  if (const int error = Transfer(calls, in.get(), out.handle(), size, progress, cancel)) return error;
  // Nobody writes the source while it is open here (no write sharing), but
  // its times can still be set meanwhile (attribute access shares with
  // anything), and a file system may not hold to the sharing rules: a size
  // or last-write time other than at the start says the copy may hold no
  // one version of the file, and it is not kept.
  BY_HANDLE_FILE_INFORMATION after{};
  if (!calls.GetInformation(in.get(), &after)) return LastError();
  if (after.nFileSizeHigh != info.nFileSizeHigh || after.nFileSizeLow != info.nFileSizeLow ||
      ::CompareFileTime(&after.ftLastWriteTime, &info.ftLastWriteTime) != 0) {
    return kSourceChangedCode;
  }
  // Last of all, after the final write, so that nothing moves the time on.
  if (!calls.SetTime(out.handle(), nullptr, nullptr, &info.ftLastWriteTime)) return LastError();
  if (flush && !calls.Flush(out.handle())) return LastError();

  DWORD attributes = info.dwFileAttributes & kKeptAttributes;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return out.Commit(attributes, to);
}

}  // namespace replivo::fs
