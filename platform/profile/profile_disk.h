// The few disk verbs the profile writer needs, abstract so that tests can
// make a write or a rename fail where a real disk cannot be made to.
//
// Paths are byte strings handed unchanged to the OS. Error codes are the
// platform's own numbers (errno values on POSIX). Every member may be called
// from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace replivo::profile {

class ProfileDisk {
 public:
  virtual ~ProfileDisk() = default;

  // The whole file as bytes. nullopt, with `error` set, when it cannot be
  // read; `error` is ENOENT when there is no such file.
  virtual std::optional<std::string> ReadFile(const std::string& path, int& error) = 0;

  // Creates a new file under a fresh name in the folder of `target`, writes
  // `contents` into it and flushes it to the device. The new file takes the
  // permission bits of `target` when that exists. `temp_path` names the new
  // file as soon as it exists, also when a later step fails, so that the
  // caller can remove it. True when all of it was written and flushed.
  virtual bool WriteTempBeside(const std::string& target, std::string_view contents,
                               std::string& temp_path) = 0;

  // Puts `from` in the place of `to` in one step: a reader sees the old `to`
  // or the new one, never a mix.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;

  virtual void Remove(const std::string& path) = 0;
};

// The real disk of this platform.
ProfileDisk& DefaultDisk();

}  // namespace replivo::profile
