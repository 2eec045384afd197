// The settings store as the scheme sets it up (section "path", file
// "Setings.ini", the variables sourse and dest, both empty), with the
// program folder in a temporary folder of its own.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/elements/gvar_container.h"
#include "platform/links/tests/live_links.h"
#include "platform/links/variables.h"
#include "platform/profile/system_folders.h"
#include "platform/profile/tests/temp_folder.h"

namespace replivo::testing {

class SettingsStoreFixture : public LiveLinks {
 protected:
  void SetUp() override {
    LiveLinks::SetUp();
    profile::OverrideProgramFolder(program_.Path());
    store_.Section = "path";
    store_.FileName = "Setings.ini";
    store_.Vars = "sourse\r\ndest";
    variables::Set("sourse", TData());
    variables::Set("dest", TData());
  }
  void TearDown() override {
    profile::OverrideProgramFolder("");
    LiveLinks::TearDown();
  }

  std::string SettingsFile() const { return program_ / "Setings.ini"; }
  void Load() {
    TData none;
    store_.doLoad(none, 0);
  }
  void Save() {
    TData none;
    store_.doSave(none, 1);
  }

  TempFolder program_;
  THIGVarContainer store_;
};

}  // namespace replivo::testing
