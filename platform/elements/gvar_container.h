// THIGVarContainer: the settings store. Loads named variables of the
// registry from one section of an INI file and saves them back into it.
//
// Load sets each listed variable to the text its key holds (a string value,
// the empty string when the file, the section or the key is missing) and
// fires no variable's output. Save writes each listed variable as text under
// its name as the list spells it (not lower-cased), all keys in one atomic
// replacement of the file. The file is found anew on each load and save by
// the file path rule (platform/profile/file_path.h): a bare file name lives
// beside a program that the user unpacked or built, or, for a program
// installed in a system folder or one whose folder cannot take it, in the
// user's settings folder, which a save makes when it is missing. A missing
// file loads as empty values. A save that fails leaves the file as it was
// and writes one line on stderr, "replivo: cannot save the settings in
// PATH: MESSAGE", with the system's message; when the rule finds no place
// at all (a system folder's program, and no user's folder known), a load
// gives empty values and a save says "replivo: cannot save the settings:
// the user's settings folder is not known".
//
// The file and its folder are reached only through the settings disk the
// store was given (fs/settings_disk.h), the real one by default.
//
// A file that is there but is not read (profile_strings.h: a folder, a
// pipe, a device, a file larger than 1 MiB, one that cannot be opened)
// loads as empty values too, says so in one line on stderr, "replivo: the
// settings file PATH is not read (REASON); the settings start empty and the
// file is left as it is", and the store remembers it: a save to that path
// writes nothing (the file may be someone's pipe or their own large file).
// Nothing else is told.
//
// Threads: the settings are set while the scheme is built; doLoad and doSave
// run on the window thread (any one thread at a time is enough).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/links/data.h"
#include "platform/fs/settings_disk.h"

namespace replivo {

class THIGVarContainer {
 public:
  explicit THIGVarContainer(fs::SettingsDisk& disk = fs::DefaultSettingsDisk()) : disk_(disk) {}

  THIGVarContainer(const THIGVarContainer&) = delete;
  THIGVarContainer& operator=(const THIGVarContainer&) = delete;

  // Settings.
  std::string Section;   // "path"
  std::string FileName;  // "Setings.ini"
  std::string Vars;      // variable names, one a line: "sourse\r\ndest"

  // Inputs; neither looks at the value or the index, and neither fires
  // anything: the scheme orders what follows a load by its own links.
  void doLoad(TData& data, std::uint16_t index);
  void doSave(TData& data, std::uint16_t index);

  // The names of Vars in order, without line breaks and empty lines.
  std::vector<std::string> Names() const;
  // The file that a load or save now uses; empty when it has no place.
  std::string FilePath() const;

 private:
  fs::SettingsDisk& disk_;
  // The file the last load found there but did not read.
  std::optional<std::string> not_read_;
};

}  // namespace replivo
