#include "platform/elements/gvar_container.h"

#include <cstdio>
#include <optional>

#include "platform/fs/file_system.h"
#include "platform/links/variables.h"
#include "platform/profile/file_path.h"
#include "platform/profile/profile_strings.h"
#include "platform/profile/profile_text.h"

namespace replivo {

std::vector<std::string> THIGVarContainer::Names() const {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= Vars.size()) {
    std::size_t end = Vars.find_first_of("\r\n", start);
    if (end == std::string::npos) end = Vars.size();
    if (end > start) names.push_back(Vars.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string THIGVarContainer::FilePath() const { return profile::ProfilePath(FileName); }

namespace {

// Why a file that is there was not read, for the line on stderr.
std::string NotReadReason(int error) {
  static_assert(profile::kFileLimit == 1 << 20, "the reason names the limit");
  if (error == fs::kNotRegularFileCode) return "not a regular file";
  if (error == fs::kTooLargeCode) return "larger than 1 MiB";
  return fs::ErrorMessage(error);
}

}  // namespace

void THIGVarContainer::doLoad(TData&, std::uint16_t) {
  const std::string path = FilePath();
  int error = 0;
  std::optional<std::string> text;
  if (!path.empty()) text = profile::ReadProfileText(path, error, disk_);
  not_read_.reset();
  if (!path.empty() && !text && !fs::IsNotFound(error)) {
    not_read_ = path;
    const std::string reason = NotReadReason(error);
    std::fprintf(stderr,
                 "replivo: the settings file %s is not read (%s); the settings start empty and the file is left "
                 "as it is\n",
                 path.c_str(), reason.c_str());
    std::fflush(stderr);
  }
  for (const std::string& name : Names()) {
    variables::Touch(name);
    std::optional<std::string> value;
    if (text) value = profile::FindValue(*text, Section, name);
    variables::Set(name, TData::String(value.value_or(std::string())));
  }
}

namespace {

// The user's settings folder is made on the first save that goes there.
// 0, or the error code that tells why the folder is not there.
int MakeUserFolderFor(fs::SettingsDisk& disk, const std::string& path) {
  const std::string folder = profile::UserProfileFolder();
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return 0;
  return disk.MakeSettingsFolder(folder);
}

}  // namespace

void THIGVarContainer::doSave(TData&, std::uint16_t) {
  std::vector<profile::ProfileEntry> entries;
  for (const std::string& name : Names()) entries.push_back({name, ToText(variables::Get(name))});
  const std::string path = FilePath();
  if (path.empty()) {
    std::fprintf(stderr, "replivo: cannot save the settings: the user's settings folder is not known\n");
    std::fflush(stderr);
    return;
  }
  if (not_read_ && *not_read_ == path) return;  // the load has said so
  int error = MakeUserFolderFor(disk_, path);
  if (error == 0 && profile::WriteProfileStrings(path, Section, entries, disk_, &error)) return;
  // The file keeps what it held and the program goes on; the user learns
  // why the folders will not be there next time.
  const std::string message = fs::ErrorMessage(error);
  std::fprintf(stderr, "replivo: cannot save the settings in %s: %s\n", path.c_str(), message.c_str());
  std::fflush(stderr);
}

}  // namespace replivo
