// A main window's scheme in a Win32 window test: the program's folder (where
// "Setings.ini" lives) is a temporary folder, the folder dialog answers from
// a script, and the link switch, the start actions and the three variables
// start as they do in a fresh process.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/entry.h"
#include "app/main_form_scheme.h"
#include "app/tests/test_folder.h"
#include "platform/links/data.h"
#include "platform/links/start_actions.h"
#include "platform/links/variables.h"
#include "platform/profile/system_folders.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/testing/scripted_folder_dialog.h"
#include "platform/ui/win32/native_controls_win32.h"
#include "platform/ui/win32/testing/wait_for.h"

namespace replivo::testing {

inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return ui::win32::testing::WaitFor(done, timeout);
}

inline HWND WindowOf(const THIMainForm& form) { return ui::win32::WindowOf(*form.Window()); }
inline HWND WindowOf(const THIControl& control) { return ui::win32::WindowOf(control.Control()); }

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

  TClassMainForm_5A05D00& Build() {
    scheme_ = std::make_unique<TClassMainForm_5A05D00>();
    return *scheme_;
  }
  TClassMainForm_5A05D00& BuildAndStart() {
    Build();
    StartMainForm();
    return *scheme_;
  }
  void Destroy() { scheme_.reset(); }
  TClassMainForm_5A05D00& Scheme() { return *scheme_; }

  bool SettingsExist() const { return folder_.Exists("program/Setings.ini"); }
  std::string Settings() const { return folder_.Read("program/Setings.ini"); }

  TestFolder folder_;
  std::string program_folder_;
  ScriptedFolderDialog dialog_;
  std::unique_ptr<TClassMainForm_5A05D00> scheme_;
};

}  // namespace replivo::testing
