#include "platform/elements/gvar_container.h"

#include "platform/links/variables.h"
#include "platform/profile/file_path.h"
#include "platform/profile/profile_strings.h"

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

void THIGVarContainer::doLoad(TData&, std::uint16_t) {
  const std::string path = FilePath();
  for (const std::string& name : Names()) {
    variables::Touch(name);
    variables::Set(name, TData::String(profile::ReadProfileString(path, Section, name, "", disk_)));
  }
}

void THIGVarContainer::doSave(TData&, std::uint16_t) {
  std::vector<profile::ProfileEntry> entries;
  for (const std::string& name : Names()) entries.push_back({name, ToText(variables::Get(name))});
  // Nothing to be done about a failed write: the file keeps what it held.
  profile::WriteProfileStrings(FilePath(), Section, entries, disk_);
}

}  // namespace replivo
