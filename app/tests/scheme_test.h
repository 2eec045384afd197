// A main window's scheme in a test, whichever window backend shows it: the
// program's folder (where "Setings.ini" lives) is a temporary folder, the
// folder dialog answers from a script, and the link switch, the start
// actions and the three variables start as they do in a fresh process.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "app/main_form_scheme.h"
#include "platform/fs/testing/temp_folder.h"
#include "platform/links/data.h"
#include "platform/links/start_actions.h"
#include "platform/links/variables.h"
#include "platform/profile/system_folders.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/testing/scripted_folder_dialog.h"

namespace replivo::testing {

class SchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_folder_ = folder_.MakeFolder("program");
    profile::OverrideProgramFolder(program_folder_);
    for (const char* name : {"sourse", "dest", "Close"}) variables::Set(name, TData());
    SetLinksLive(false);
    ClearStartActions();
    ui::InstallFolderDialog(&dialog_);
  }

  void TearDown() override {
    scheme_.reset();
    ui::InstallFolderDialog(nullptr);
    profile::OverrideProgramFolder("");
    SetLinksLive(false);
    ClearStartActions();
  }

  // Builds the scheme with the link switch off, as the entry does.
  TClassMainForm_5A05D00& Build() {
    scheme_ = std::make_unique<TClassMainForm_5A05D00>();
    return *scheme_;
  }
  // Builds and starts the main window: start event, settings, shown.
  TClassMainForm_5A05D00& BuildAndStart() {
    Build();
    StartMainForm();
    return *scheme_;
  }
  // The teardown of the program's end.
  void Destroy() { scheme_.reset(); }

  TClassMainForm_5A05D00& Scheme() { return *scheme_; }

  std::string SettingsPath() const { return program_folder_ + "/Setings.ini"; }
  bool SettingsExist() const { return folder_.Exists("program/Setings.ini"); }
  std::string Settings() const { return folder_.Read("program/Setings.ini"); }
  void WriteSettings(const std::string& text) const { folder_.Write("program/Setings.ini", text); }

  fs::test::TempFolder folder_{"replivo-app"};
  std::string program_folder_;
  ScriptedFolderDialog dialog_;
  std::unique_ptr<TClassMainForm_5A05D00> scheme_;
};

}  // namespace replivo::testing
