// The settings store on Windows, run as the programs run (with UTF-8 as the
// process's own code page, from the manifest beside this test) on a system
// whose ANSI code page is 1251: what it reads and writes is what the
// system's profile functions, and so an older copy of the program, make of
// the file. CMake starts these cases under wine with a Russian locale.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/elements/tests/settings_store_fixture.h"
#include "platform/fs/win32_api.h"
#include "platform/links/variables.h"
#include "platform/profile/code_page.h"

namespace replivo {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kPhotoUtf8 = "\xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE";  // "Фото"
const std::string kPhoto1251 = "\xD4\xEE\xF2\xEE";
const std::string kChineseUtf8 = "\xE7\x85\xA7\xE7\x89\x87";  // "照片"

class SettingsStoreCodePage : public testing::SettingsStoreFixture {
 protected:
  void SetUp() override {
    SettingsStoreFixture::SetUp();
    DWORD system = 0;
    ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&system), sizeof system / sizeof(wchar_t));
    if (system != 1251) {
      GTEST_SKIP() << "the system locale's ANSI code page is " << system
                   << ", not 1251: these cases need a Russian system locale (under wine LANG=ru_RU.UTF-8 "
                      "with that locale compiled, see this folder's CMakeLists.txt)";
    }
  }
};

// The programs' own code page is UTF-8; the file's is the system's.
TEST_F(SettingsStoreCodePage, TheSettingsCodePageIsTheSystemsNotTheProcesss) {
  EXPECT_EQ(::GetACP(), static_cast<UINT>(CP_UTF8)) << "the manifest is in effect";
  EXPECT_EQ(profile::SettingsCodePage().Number(), 1251u);
}

TEST_F(SettingsStoreCodePage, AFileIsReadInTheSystemsCodePageUnlessItIsUtf8) {
  const struct {
    const char* name;
    std::string bytes;
    std::string folder;
  } cases[] = {
      {"as the system's profile functions write it", "[path]\r\nsourse=Z:\\tmp\\" + kPhoto1251 + "\r\n",
       "Z:\\tmp\\" + kPhotoUtf8},
      {"UTF-8 without a mark", "[path]\r\nsourse=Z:\\tmp\\" + kPhotoUtf8 + "\r\n", "Z:\\tmp\\" + kPhotoUtf8},
      {"UTF-8 behind a mark", kMark + "[path]\r\nsourse=C:\\" + kChineseUtf8 + "\r\n", "C:\\" + kChineseUtf8},
  };
  for (const auto& c : cases) {
    WriteBytes(SettingsFile(), c.bytes);
    Load();
    EXPECT_EQ(ToText(variables::Get("sourse")), c.folder) << c.name;
  }
}

TEST_F(SettingsStoreCodePage, AFileIsWrittenInTheSystemsCodePageWhenTheFoldersFitElseInUtf8) {
  const struct {
    const char* name;
    std::string source;
    std::string bytes;
  } cases[] = {
      {"Russian names fit", "C:\\" + kPhotoUtf8, "[path]\nsourse=C:\\" + kPhoto1251 + "\ndest=D:\\Backup\n"},
      {"a Chinese name does not", "C:\\" + kChineseUtf8,
       kMark + "[path]\nsourse=C:\\" + kChineseUtf8 + "\ndest=D:\\Backup\n"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(fs::test::FsPath(SettingsFile()));
    variables::Set("sourse", TData::String(c.source));
    variables::Set("dest", TData::String("D:\\Backup"));
    Save();
    EXPECT_EQ(ReadBytes(SettingsFile()), c.bytes) << c.name;

    variables::Set("sourse", TData());
    Load();
    EXPECT_EQ(ToText(variables::Get("sourse")), c.source) << c.name << ": reads back";
  }
}

}  // namespace
}  // namespace replivo
