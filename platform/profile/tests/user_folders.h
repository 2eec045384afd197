// Test helper: the user's settings folder of a test. $XDG_CONFIG_HOME is
// unset and $HOME is a fresh temporary folder for the object's life; both
// are put back afterwards. The settings file then belongs in
// HOME/.config/replivo/.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/profile/tests/temp_folder.h"

namespace replivo::testing {

class UserFolders {
 public:
  UserFolders() {
    Save("XDG_CONFIG_HOME", saved_config_, had_config_);
    Save("HOME", saved_home_, had_home_);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home_.Path().c_str(), 1);
  }
  ~UserFolders() {
    Restore("XDG_CONFIG_HOME", saved_config_, had_config_);
    Restore("HOME", saved_home_, had_home_);
  }
  std::string SettingsFile() const { return home_ / ".config/replivo/Setings.ini"; }
  const TempFolder& Home() const { return home_; }

 private:
  static void Save(const char* name, std::string& value, bool& had) {
    const char* now = std::getenv(name);
    had = now != nullptr;
    if (had) value = now;
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had) {
      ::setenv(name, value.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  TempFolder home_;
  std::string saved_config_, saved_home_;
  bool had_config_ = false, had_home_ = false;
};

}  // namespace replivo::testing
