#include "platform/elements/gvar_container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_name
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/elements/global_var.h"
#include "platform/elements/tests/settings_store_fixture.h"
#include "platform/fs/settings_disk.h"
#include "platform/fs/testing/memory_file_system.h"
#include "platform/links/tests/live_links.h"
#include "platform/links/variables.h"
#include "platform/profile/file_path.h"
#include "platform/profile/system_folders.h"
#include "platform/profile/tests/foreign_folder.h"
#include "platform/profile/tests/read_only_mount.h"
#include "platform/profile/tests/temp_folder.h"
#include "platform/profile/tests/user_folders.h"

namespace replivo {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// The store as the scheme sets it up, with the program folder in one
// temporary folder and the current folder in another.
class SettingsStore : public testing::SettingsStoreFixture {
 protected:
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere_.Path());
    SettingsStoreFixture::SetUp();
  }
  void TearDown() override {
    SettingsStoreFixture::TearDown();
    std::filesystem::current_path(saved_cwd_);
  }

  testing::TempFolder elsewhere_;
  std::filesystem::path saved_cwd_;
};

struct Sink {
  int calls = 0;
  void doEvent(TData&, std::uint16_t) { ++calls; }
};

TEST_F(SettingsStore, FirstSaveOfAMissingFileGivesTheThreeLinesInTheProgramFolder) {
  Save();
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=\ndest=\n");
  EXPECT_TRUE(elsewhere_.Names().empty()) << "the current folder plays no part";
}

TEST_F(SettingsStore, LoadSetsStringsWithoutFiringTheVariablesOutputs) {
  WriteBytes(SettingsFile(), "[other]\nsourse=/no\n[path]\ndest = /backup photos \nsourse=/photos\n");
  Sink var_output;
  THIGlobalVar source_var("sourse");
  source_var.onValue = EventLink::To<&Sink::doEvent>(&var_output, 0);

  Load();

  TData source = variables::Get("sourse");
  EXPECT_EQ(source.kind, kDataString);
  EXPECT_EQ(source.sdata, "/photos");
  EXPECT_EQ(ToText(variables::Get("dest")), "/backup photos");
  EXPECT_EQ(var_output.calls, 0);
}

TEST_F(SettingsStore, MissingFileLoadsEmptyStringsAndCreatesNoFile) {
  variables::Set("sourse", TData::String("/stale"));
  ::testing::internal::CaptureStderr();
  Load();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no file is nothing to tell";
  EXPECT_EQ(variables::Get("sourse").kind, kDataString) << "a string, also when empty";
  EXPECT_EQ(ToText(variables::Get("sourse")), "");
  EXPECT_EQ(variables::Get("dest").kind, kDataString);
  EXPECT_TRUE(program_.Names().empty());

  variables::Set("sourse", TData::String("/photos"));
  Save();
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=/photos\ndest=\n") << "made at the close";
}

TEST_F(SettingsStore, SaveWritesTheVariablesAsTextAndKeepsTheRestOfTheFile) {
  const std::string before = "; mine\r\n[path]\r\ndest=/old\r\nother=keep\r\n[more]\r\nx=1\r\n";
  WriteBytes(SettingsFile(), before);
  THIGlobalVar source_var("sourse");
  TData picked = TData::String(" /photos with \"quotes\" ");
  source_var.doValue(picked, 0);
  variables::Set("dest", TData::Integer(5));

  Save();

  EXPECT_EQ(ReadBytes(SettingsFile()),
            "; mine\r\n[path]\r\ndest=5\r\nother=keep\r\nsourse=\" /photos with \"quotes\" \"\r\n"
            "[more]\r\nx=1\r\n");
  variables::Set("sourse", TData());
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), " /photos with \"quotes\" ") << "reads back unchanged";
}

// A folder name may hold a line break on this system; the file cannot. The
// value is stored empty rather than cut, so no part of it becomes a key and
// the next start does not show a shorter path that may name another folder.
TEST_F(SettingsStore, APathWithALineBreakIsSavedEmptyAndAddsNoKey) {
  variables::Set("sourse", TData::String("/a\n[path]\ndest=/elsewhere"));
  variables::Set("dest", TData::String("/b"));
  Save();
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=\ndest=/b\n");
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "");
  EXPECT_EQ(ToText(variables::Get("dest")), "/b");
}

// No stand-in folder: the file goes beside the running test program, found
// here from the name it was started by, while the current folder is another.
TEST_F(SettingsStore, LoadAndSaveUseTheRunningProgramsFolder) {
  profile::OverrideProgramFolder("");
  const std::filesystem::path started_as = program_invocation_name;
  const std::filesystem::path program_folder =
      std::filesystem::canonical(saved_cwd_ / started_as).parent_path();
  ASSERT_NE(program_folder, std::filesystem::canonical(std::filesystem::current_path()));
  store_.FileName = "replivo-store-test-" + std::to_string(::getpid()) + ".ini";
  const std::string file = (program_folder / store_.FileName).string();
  struct RemoveAtEnd {
    std::string path;
    ~RemoveAtEnd() { std::filesystem::remove(path); }
  } remove_at_end{file};

  variables::Set("sourse", TData::String("/photos"));
  variables::Set("dest", TData::String("/backup/photos"));
  Save();
  EXPECT_EQ(ReadBytes(file), "[path]\nsourse=/photos\ndest=/backup/photos\n");
  EXPECT_TRUE(elsewhere_.Names().empty());

  variables::Set("sourse", TData());
  variables::Set("dest", TData());
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "/photos");
  EXPECT_EQ(ToText(variables::Get("dest")), "/backup/photos");
}

TEST_F(SettingsStore, KeysAreTheNamesAsTheListSpellsThem) {
  store_.Vars = "Sourse\nDEST\n\n";
  variables::Set("sourse", TData::String("/a"));
  variables::Set("dest", TData::String("/b"));
  Save();
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nSourse=/a\nDEST=/b\n");
  EXPECT_EQ(store_.Names(), (std::vector<std::string>{"Sourse", "DEST"}));
}

// What may stand where the settings file should be. None of it is read
// (nor waited for), each says why in one line, and none is replaced at
// close: the pipe may be someone's, the large file the user's own.
TEST_F(SettingsStore, WhatIsNoSmallRegularFileLoadsEmptyIsToldAndIsNotReplaced) {
  const std::string file = SettingsFile();
  const std::string big = "[path]\nsourse=/big\n" + std::string(2 << 20, ';');
  const struct {
    const char* name;
    std::function<void()> make;
    std::string reason;
  } cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
      {"a link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0); }, "not a regular file"},
      {"a 2 MiB file", [&] { WriteBytes(file, big); }, "larger than 1 MiB"},
      {"a folder", [&] { std::filesystem::create_directory(file); }, std::strerror(EISDIR)},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(file);
    c.make();
    const std::filesystem::file_status before = std::filesystem::symlink_status(file);
    variables::Set("sourse", TData::String("/stale"));

    ::testing::internal::CaptureStderr();
    Load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "replivo: the settings file " + file + " is not read (" + c.reason +
                  "); the settings start empty and the file is left as it is\n")
        << c.name;
    EXPECT_EQ(variables::Get("sourse").kind, kDataString) << c.name;
    EXPECT_EQ(ToText(variables::Get("sourse")), "") << c.name;
    EXPECT_EQ(ToText(variables::Get("dest")), "") << c.name;

    variables::Set("sourse", TData::String("/photos"));
    ::testing::internal::CaptureStderr();
    Save();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.name << ": told once, at the load";
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before.type()) << c.name;
    if (before.type() == std::filesystem::file_type::regular) {
      EXPECT_EQ(ReadBytes(file), big) << c.name;
    }
    if (before.type() == std::filesystem::file_type::symlink) {
      EXPECT_EQ(std::filesystem::read_symlink(file), "/dev/zero") << c.name;
    }
    EXPECT_EQ(program_.Names(), std::vector<std::string>{"Setings.ini"}) << c.name << ": nothing beside it";
  }

  // Once it is a plain file again, the next start reads it and the close
  // replaces it.
  std::filesystem::remove_all(file);
  WriteBytes(file, "[path]\nsourse=/again\n");
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "/again");
  variables::Set("dest", TData::String("/backup"));
  Save();
  EXPECT_EQ(ReadBytes(file), "[path]\nsourse=/again\ndest=/backup\n");
}

// Settings are UTF-8 here, as the names of the files: bytes in and out as
// they are, with no mark added, and bytes of some other code page kept too.
TEST_F(SettingsStore, ValuesAreKeptAsTheirBytes) {
  const std::string photo = "/\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE";  // "/Фото"
  const std::string chinese = "/\xE7\x85\xA7\xE7\x89\x87";        // "/照片"
  variables::Set("sourse", TData::String(photo));
  variables::Set("dest", TData::String(chinese));
  Save();
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=" + photo + "\ndest=" + chinese + "\n");

  WriteBytes(SettingsFile(), "[path]\nsourse=/\xD4\xEE\xF2\xEE\n");  // "/Фото" in code page 1251
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "/\xD4\xEE\xF2\xEE");
}

// A disk whose temporary file cannot be written, as on a full disk.
class FullDisk final : public fs::SettingsDisk {
 public:
  std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit, int& error) override {
    return fs::DefaultSettingsDisk().ReadSmallFile(path, limit, error);
  }
  int ReplaceFile(const std::string&, std::string_view) override { return ENOSPC; }
  int MakeSettingsFolder(const std::string& folder) override {
    return fs::DefaultSettingsDisk().MakeSettingsFolder(folder);
  }
};

TEST_F(SettingsStore, AFailedSaveSaysSoInOneLineAndLeavesTheFileAsItWas) {
  WriteBytes(SettingsFile(), "[path]\nsourse=/old\n");
  FullDisk full;
  THIGVarContainer store(full);
  store.Section = "path";
  store.FileName = "Setings.ini";
  store.Vars = "sourse";
  variables::Set("sourse", TData::String("/new"));
  ::testing::internal::CaptureStderr();
  TData none;
  store.doSave(none, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replivo: cannot save the settings in " + SettingsFile() + ": " + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=/old\n");
}

// A program folder that is not there (or cannot be written, below) sends
// the file to the user's settings folder, which the first save makes.
TEST_F(SettingsStore, TheUsersSettingsFolderIsMadeByTheFirstSaveAndReadByTheNextLoad) {
  testing::UserFolders user;
  profile::OverrideProgramFolder(program_ / "gone");
  variables::Set("sourse", TData::String("/photos"));
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "") << "nothing there yet";
  EXPECT_TRUE(user.Home().Names().empty()) << "a load makes no folder";

  variables::Set("sourse", TData::String("/photos"));
  variables::Set("dest", TData::String("/backup"));
  ::testing::internal::CaptureStderr();
  Save();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadBytes(user.SettingsFile()), "[path]\nsourse=/photos\ndest=/backup\n");

  variables::Set("sourse", TData());
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "/photos");
}

TEST_F(SettingsStore, AUserFolderThatCannotBeMadeIsReported) {
  testing::UserFolders user;
  WriteBytes(user.Home() / ".config", "a file where the folder should be");
  profile::OverrideProgramFolder(program_ / "gone");
  ::testing::internal::CaptureStderr();
  Save();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replivo: cannot save the settings in " + user.SettingsFile() + ": " + std::strerror(ENOTDIR) + "\n");
}

TEST_F(SettingsStore, AReadOnlyProgramFolderKeepsItsFileAndReportsTheFailedSave) {
  testing::UserFolders user;
  WriteBytes(SettingsFile(), "[path]\nsourse=/old\n");
  testing::ReadOnlyMount read_only(program_.Path());
  if (read_only.Error() != 0) GTEST_SKIP() << read_only.SkipReason();

  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "/old") << "the file beside the program is still used";
  variables::Set("sourse", TData::String("/new"));
  ::testing::internal::CaptureStderr();
  Save();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replivo: cannot save the settings in " + SettingsFile() + ": " + std::strerror(EROFS) + "\n");
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=/old\n");
  EXPECT_TRUE(user.Home().Names().empty()) << "nothing moved to the user's folder";
}

// Started by root from a folder that is not root's (a program installed
// for everyone is root's for everyone else in the same way): a settings
// file beside the program is someone else's and is neither read nor
// written; the user's own file is.
TEST_F(SettingsStore, AProgramInAFolderOfAnotherUserUsesTheUsersFileAndLeavesTheOneBesideIt) {
  testing::UserFolders user;
  WriteBytes(SettingsFile(), "[path]\nsourse=/root/Photos\n");
  testing::ForeignFolder foreign(program_.Path());
  if (foreign.Error() != 0) GTEST_SKIP() << foreign.SkipReason();

  ::testing::internal::CaptureStderr();
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "") << "the file beside the program was read";
  variables::Set("sourse", TData::String("/mine"));
  Save();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadBytes(user.SettingsFile()), "[path]\nsourse=/mine\ndest=\n");
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=/root/Photos\n");

  // No user's folder known: nowhere to keep them, and nothing beside it.
  const std::string home = user.Home().Path();
  ::unsetenv("HOME");
  Load();
  EXPECT_EQ(ToText(variables::Get("sourse")), "");
  ::testing::internal::CaptureStderr();
  Save();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "replivo: cannot save the settings: the user's settings folder is not known\n");
  EXPECT_EQ(ReadBytes(SettingsFile()), "[path]\nsourse=/root/Photos\n");
  ::setenv("HOME", home.c_str(), 1);
}

// The store meets the disk only through the settings disk it is given: the
// file and the user's settings folder, made by the first save, are there,
// and nothing is on the real disk.
TEST_F(SettingsStore, TheFileAndItsFolderAreOnTheSettingsDiskItIsGiven) {
  testing::UserFolders user;
  profile::OverrideProgramFolder(program_ / "gone");
  fs::test::MemoryFileSystem memory;
  THIGVarContainer store(memory);
  store.Section = "path";
  store.FileName = "Setings.ini";
  store.Vars = "sourse";
  variables::Set("sourse", TData::String("/photos"));
  TData none;
  store.doSave(none, 1);
  EXPECT_EQ(memory.ContentOf(user.SettingsFile()), "[path]\nsourse=/photos\n");
  EXPECT_TRUE(user.Home().Names().empty()) << "the real disk was written";

  variables::Set("sourse", TData());
  store.doLoad(none, 0);
  EXPECT_EQ(ToText(variables::Get("sourse")), "/photos");
}

}  // namespace
}  // namespace replivo
