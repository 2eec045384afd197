// Destinations that are not an ordinary case-sensitive disk: a
// case-insensitive one (exFAT through FUSE, ext4 with casefolding), where two
// source spellings of one name must not land on one file unnoticed; and
// destinations whose folders cannot be made (read-only, out of inodes),
// whose copies must say why. (The same through a double that folds names,
// with threads racing: pass_threading_test.cpp.)
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/case_fold.h"
#include "engine/path_list.h"
#include "presenter/replivo.h"
#include "presenter/tests/event_log.h"
#include "engine/tests/scripted_disk.h"
#include "engine/written_names.h"
#include "platform/fs/testing/temp_folder.h"

namespace replivo {
namespace {

using fs::test::ContentOf;
using fs::test::TempFolder;
using fs::test::TreeOf;
using fs::test::WriteFile;
using test::EventLog;

// ---- folding ------------------------------------------------------------------------

struct FoldCase {
  const char* name;
  const char* folded;
};

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, PutsTheSpellingsOfOneNameOnOneForm) {
  EXPECT_EQ(Folded(GetParam().name), GetParam().folded);
  // The key folds on the fly as Folded does.
  EXPECT_EQ(FoldedNameKey(7, GetParam().name), FoldedNameKey(7, GetParam().folded));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Folding,
    ::testing::Values(FoldCase{"Report.DOC", "report.doc"}, FoldCase{"a-Z_09 .~", "a-z_09 .~"},
                      FoldCase{"ÄÖÜ ÀÉÎÕÇ Ø Þ", "äöü àéîõç ø þ"}, FoldCase{"ß", "ß"},
                      FoldCase{"ĀĂĄĆČĎĚĞĪŁŃŇŐŒŘŚŠŤŮŰŹŻŽ", "āăąćčďěğīłńňőœřśšťůűźżž"}, FoldCase{"Ÿ", "ÿ"},
                      FoldCase{"ǄǅǆǱ", "ǆǆǆǳ"}, FoldCase{"ΑΒΓΔΣΩ ΆΈΊΌΎΏ", "αβγδσω άέίόύώ"},
                      FoldCase{"ς", "σ"}, FoldCase{"ДОКУМЕНТ Ёж ЇЄЎ", "документ ёж їєў"},
                      FoldCase{"ѢҐӁӐԀ", "ѣґӂӑԁ"}, FoldCase{"ẞ Ạ Ỹ", "ß ạ ỹ"},
                      FoldCase{"\xE2\x84\xAA", "k"},  // the Kelvin sign
                      FoldCase{"ＡＢＣ", "ａｂｃ"}, FoldCase{"İı", "İı"},
                      // Not UTF-8: the other bytes stay as they are.
                      FoldCase{"B\xC4R\xFF\xC3", "b\xC4r\xFF\xC3"}, FoldCase{"\xC0\x80X", "\xC0\x80x"}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(Folding, KeysTellFolderAndFoldedName) {
  EXPECT_EQ(FoldedNameKey(1, "Report.doc"), FoldedNameKey(1, "REPORT.DOC"));
  EXPECT_EQ(FoldedNameKey(1, "Ärger"), FoldedNameKey(1, "äRGER"));
  EXPECT_NE(FoldedNameKey(1, "Report.doc"), FoldedNameKey(2, "Report.doc"));
  EXPECT_NE(FoldedNameKey(1, "report.doc"), FoldedNameKey(1, "report.dot"));
  EXPECT_NE(FoldedNameKey(1, "Ärger"), FoldedNameKey(1, "Arger"));
}

TEST(Folding, WrittenNamesTellAnotherSpellingInTheFolderAsSpelled) {
  PathList files;
  files.Add("/d/", "REPORT.DOC");
  WrittenNames written(files);
  EXPECT_FALSE(written.OtherSpelling("/d/Report.doc")) << "nothing written yet";
  written.Add(0, "/d/REPORT.DOC");
  EXPECT_TRUE(written.OtherSpelling("/d/Report.doc"));
  EXPECT_TRUE(written.OtherSpelling("/d/report.doc"));
  EXPECT_FALSE(written.OtherSpelling("/d/REPORT.DOC")) << "the same spelling";
  EXPECT_FALSE(written.OtherSpelling("/D/Report.doc")) << "the folder as spelled";
  EXPECT_FALSE(written.OtherSpelling("/e/Report.doc"));
  EXPECT_FALSE(written.OtherSpelling("/d/Report.dot"));
}

// ---- case-insensitive destinations ------------------------------------------------------

// A case-insensitive file system on an image, mounted on a loop device for
// the life of the object: exFAT through FUSE, or ext4 with a casefolded
// folder. `ok()` false (with `why()`) where this machine cannot make it.
class CaseInsensitiveMount {
 public:
  CaseInsensitiveMount(const TempFolder& tree, bool exfat) : image_(tree / "fs.img"), point_(tree / "mnt") {
    fs::test::MakeFolders(point_);
    if (::geteuid() != 0 || (exfat && ::access("/dev/fuse", R_OK | W_OK) != 0)) {
      why_ = "needs root (and /dev/fuse for exFAT)";
      return;
    }
    const std::string make = exfat ? "mkfs.exfat '" + image_ + "'" : "mkfs.ext4 -q -F -O casefold '" + image_ + "'";
    if (!Run("truncate -s 24M '" + image_ + "' && " + make + " >/dev/null 2>&1")) {
      why_ = exfat ? "mkfs.exfat (Debian package exfatprogs) failed or is missing"
                   : "mkfs.ext4 cannot make a casefold file system";
      return;
    }
    const std::string device_file = tree / "loop-device";
    if (!Run("losetup -f --show '" + image_ + "' > '" + device_file + "' 2>/dev/null")) {
      why_ = "no loop device";
      return;
    }
    device_ = ContentOf(device_file);
    while (!device_.empty() && device_.back() == '\n') device_.pop_back();
    const std::string mount = exfat ? "mount.exfat-fuse '" + device_ + "' '" + point_ + "'"
                                    : "mount -t ext4 '" + device_ + "' '" + point_ + "'";
    if (!Run(mount + " >/dev/null 2>&1")) {
      why_ = exfat ? "mount.exfat-fuse (Debian package exfat-fuse) failed or is missing"
                   : "the kernel cannot mount ext4 with casefold (no CONFIG_UNICODE)";
      return;
    }
    mounted_ = true;
    fs::test::MakeFolders(point_ + "/dest");
    if (!exfat && !Run("chattr +F '" + point_ + "/dest'")) {
      why_ = "chattr +F failed";
      mounted_ = false;
      Run("umount '" + point_ + "'");
    }
  }
  ~CaseInsensitiveMount() {
    if (mounted_) Run("umount '" + point_ + "'");
    if (!device_.empty()) Run("losetup -d '" + device_ + "'");
  }
  bool ok() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return point_; }

 private:
  static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }

  std::string image_, point_, device_, why_;
  bool mounted_ = false;
};

// The source names: spellings of one name in walk (byte) order, with a
// name of its own between them, in the root and in a sub-folder.
void MakeSpellings(const TempFolder& tree) {
  WriteFile(tree / "src/REPORT.DOC", "first");
  WriteFile(tree / "src/Report.doc", "second");
  WriteFile(tree / "src/other.txt", "other");
  WriteFile(tree / "src/report.doc", "third");
  WriteFile(tree / "src/sub/ÄRGER.txt", "first");
  WriteFile(tree / "src/sub/Ärger.txt", "second");
}

std::vector<std::string> Errors(const EventLog& log) { return log.Lines("error"); }

std::vector<std::string> Collisions(const TempFolder& tree) {
  const std::string code = "error Error code number: " + std::to_string(EEXIST) + "  ";
  return {code + (tree / "src/Report.doc"), code + (tree / "src/report.doc"), code + (tree / "src/sub/Ärger.txt")};
}

class CaseInsensitiveFileSystemThreading : public ::testing::TestWithParam<std::tuple<bool, int>> {};

TEST_P(CaseInsensitiveFileSystemThreading, KeepsTheFirstSpellingInWalkOrderAndNamesTheOthers) {
  const auto [is_exfat, threads] = GetParam();
  TempFolder tree;
  CaseInsensitiveMount exfat(tree, is_exfat);
  if (!exfat.ok()) GTEST_SKIP() << "no case-insensitive file system here: " << exfat.why();
  MakeSpellings(tree);
  // A file there before the run, in another spelling: an ordinary update.
  WriteFile(exfat.path() + "/dest/OTHER.TXT", "old");
  fs::test::SetModificationTime(exfat.path() + "/dest/OTHER.TXT", fs::test::LocalTime(2001, 1, 1));

  test::SortedDisk disk;
  EventLog log;
  {
    TReplivo engine(tree / "src", exfat.path() + "/dest", disk);
    engine.PassThreads = threads;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
  }
  EXPECT_EQ(Errors(log), Collisions(tree));
  // One file a folded name; the update of OTHER.TXT may take the new
  // spelling (exFAT does) or keep the old one.
  std::vector<std::string> files;
  for (const std::string& file : TreeOf(exfat.path() + "/dest")) {
    if (!file.starts_with("lost+found")) files.push_back(Folded(file));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"other.txt", "report.doc", "sub/ärger.txt"}));
  EXPECT_EQ(ContentOf(exfat.path() + "/dest/REPORT.DOC"), "first");
  EXPECT_EQ(ContentOf(exfat.path() + "/dest/sub/ÄRGER.txt"), "first");
  EXPECT_EQ(ContentOf(exfat.path() + "/dest/other.txt"), "other");
}

INSTANTIATE_TEST_SUITE_P(Kinds, CaseInsensitiveFileSystemThreading,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 2, 8)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "exfat_" : "ext4_casefold_") +
                                  std::to_string(std::get<1>(info.param)) + "_threads";
                         });

// ---- a destination that cannot be written ---------------------------------------------

struct FolderCase {
  const char* what;
  const char* mount_options;  // of a tmpfs on the destination root
  int code;
  // The errors after the copies that went (a.txt in the root; sub/b.txt and
  // sub/deeper/c.txt below it, in walk order).
  const char* failing;  // the file that meets the failure, below src/
  const char* not_tried;
};

class UnwritableDestination : public ::testing::TestWithParam<FolderCase> {};

// A read-only or a full file system is the destination's as a whole: the
// file that meets it gets its line (a folder that cannot be made, its
// folder's own error), then one line tells the files not tried.
TEST_P(UnwritableDestination, EndsThePassWithTheFirstFailureAndTheFilesNotTried) {
  TempFolder tree;
  WriteFile(tree / "src/a.txt", "a");
  WriteFile(tree / "src/sub/b.txt", "b");
  WriteFile(tree / "src/sub/deeper/c.txt", "c");
  fs::test::MakeFolders(tree / "dest");
  if (::mount("tmpfs", (tree / "dest").c_str(), "tmpfs", 0, GetParam().mount_options) != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  }
  EventLog log;
  {
    test::SortedDisk disk;  // a.txt first
    TReplivo engine(tree / "src", tree / "dest", disk);
    engine.PassThreads = 1;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
  }
  const std::string code = "error Error code number: " + std::to_string(GetParam().code) + "  ";
  const std::vector<std::string> errors = Errors(log);
  ::umount((tree / "dest").c_str());
  EXPECT_EQ(errors, (std::vector<std::string>{code + (tree / "src/" + GetParam().failing),
                                              code + GetParam().not_tried}));
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, UnwritableDestination,
    ::testing::Values(FolderCase{"read_only", "ro,size=1m", EROFS, "a.txt", "2 files not tried: Read-only file system"},
                      // The root takes one inode, a.txt the other.
                      FolderCase{"out_of_inodes", "size=1m,nr_inodes=2", ENOSPC, "sub/b.txt",
                                 "1 file not tried: No space left on device"}),
    [](const auto& info) { return std::string(info.param.what); });

// A destination a bind mount made read-only, a folder of a writable disk:
// the same end, also on several threads.
TEST(UnwritableDestinationThreading, AReadOnlyBindMountEndsThePassWithTwoLines) {
  TempFolder tree;
  for (int i = 0; i < 40; ++i) WriteFile(tree / ("src/" + std::string(i < 20 ? "a/" : "b/") + std::to_string(i)), "x");
  fs::test::MakeFolders(tree / "dest");
  const std::string dest = tree / "dest";
  if (::mount(dest.c_str(), dest.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here (needs root): " << std::strerror(errno);
  }
  if (::mount(nullptr, dest.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    const int error = errno;
    ::umount(dest.c_str());
    GTEST_SKIP() << "cannot remount the bind mount read-only: " << std::strerror(error);
  }
  EventLog log;
  {
    TReplivo engine(tree / "src", dest);
    engine.PassThreads = 8;
    log.Bind(engine);
    engine.Run();
    engine.OnError.Clear();
  }
  const std::vector<std::string> errors = Errors(log);
  ::umount(dest.c_str());
  const std::string code = "error Error code number: " + std::to_string(EROFS) + "  ";
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(errors[0].starts_with(code + (tree / "src/"))) << errors[0];
  // The first folder cannot be made: nothing was copied, every other file untried.
  EXPECT_EQ(errors[1], code + "39 files not tried: Read-only file system");
  EXPECT_TRUE(TreeOf(dest).empty());
}

// A size-limited disk that fills up in the middle of the tree: the copies
// before stay whole, two error lines, and the run still flushes what it
// copied.
TEST(UnwritableDestinationThreading, ADiskThatFillsUpMidTreeEndsThePassAndFlushes) {
  TempFolder tree;
  const int kFiles = 30;
  for (int i = 0; i < kFiles; ++i) {
    WriteFile(tree / ("src/" + std::string(1, static_cast<char>('a' + i / 10)) + "/f" + std::to_string(10 + i)),
              fs::test::Pattern(64 * 1024, i));
  }
  const std::string dest = tree / "dest";
  fs::test::MakeFolders(dest);
  if (::mount("tmpfs", dest.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << std::strerror(errno);
  }
  EventLog log;
  PassTotals totals;
  {
    TReplivo::Options options;
    options.flush = true;
    TReplivo engine(tree / "src", dest, fs::Default(), host::Current(), options);
    log.Bind(engine, /*file_names=*/false, /*copy_progress=*/false);
    engine.Run();
    engine.OnError.Clear();
    totals = engine.Totals();
  }
  const std::vector<std::string> there = TreeOf(dest);
  bool whole = true;
  for (const std::string& file : there) whole = whole && ContentOf(dest + "/" + file) == ContentOf(tree / ("src/" + file));
  ::umount(dest.c_str());

  const std::vector<std::string> errors = Errors(log);
  const std::string code = "error Error code number: " + std::to_string(ENOSPC) + "  ";
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(errors[0].starts_with(code + (tree / "src/"))) << errors[0];
  ASSERT_GT(totals.not_tried, 0u);
  EXPECT_EQ(errors[1], code + std::to_string(totals.not_tried) + (totals.not_tried == 1 ? " file" : " files") +
                           " not tried: No space left on device");
  EXPECT_LT(there.size(), static_cast<std::size_t>(kFiles));
  EXPECT_GT(there.size(), 5u) << "the disk filled up in the middle";
  EXPECT_TRUE(whole) << "a copy that stays is whole";
  EXPECT_EQ(totals.copied, there.size());
  // The flush comes after the lines, and the end after it.
  const std::vector<std::string> lines = log.Lines();
  const auto flush = std::find(lines.begin(), lines.end(), "flush");
  ASSERT_NE(flush, lines.end());
  EXPECT_EQ(std::find(flush, lines.end(), errors[1]), lines.end());
  EXPECT_NE(std::find(flush, lines.end(), "end"), lines.end());
}

// ---- a dry run -------------------------------------------------------------------------------

TEST(DryRun, DecidesAsARunWouldAndWritesNothing) {
  TempFolder tree;
  WriteFile(tree / "src/new.txt", "new");
  WriteFile(tree / "src/older.txt", "newer");
  WriteFile(tree / "src/current.txt", "current");
  WriteFile(tree / "src/sub/deeper/new-too.txt", "12345");
  fs::test::SetModificationTime(tree / "src/older.txt", fs::test::LocalTime(2022, 1, 1));
  fs::test::SetModificationTime(tree / "src/current.txt", fs::test::LocalTime(2022, 1, 1));
  for (const std::string dest : {"dry", "real"}) {
    WriteFile(tree / (dest + "/older.txt"), "old");
    fs::test::SetModificationTime(tree / (dest + "/older.txt"), fs::test::LocalTime(2021, 1, 1));
    WriteFile(tree / (dest + "/current.txt"), "kept it");  // the source's size: no torn copy
    fs::test::SetModificationTime(tree / (dest + "/current.txt"), fs::test::LocalTime(2022, 1, 1));
  }
  const auto run = [&](const std::string& dest, bool dry) {
    TReplivo::Options options;
    options.dry_run = dry;
    test::SortedDisk disk;
    TReplivo engine(tree / "src", tree / dest, disk, host::Current(), options);
    std::vector<std::string> lines;
    engine.OnFileNames.Bind([&](const std::string& text) { lines.push_back(text); });
    engine.OnError.Bind([&](const std::string& text) { lines.push_back("error " + text); });
    engine.OnCopied.Bind([&](const std::string& source, bool replaced, std::int64_t size) {
      lines.push_back("copied " + source.substr(tree.path().size()) + (replaced ? " replaced " : " new ") +
                      std::to_string(size));
    });
    engine.Run();
    engine.OnError.Clear();
    return lines;
  };
  const std::vector<std::string> dry = run("dry", true);
  EXPECT_EQ(TreeOf(tree / "dry", true), (std::vector<std::string>{"current.txt", "older.txt"}));
  EXPECT_EQ(ContentOf(tree / "dry/older.txt"), "old");
  const std::vector<std::string> copied = {"copied /src/new.txt new 3", "copied /src/older.txt replaced 5",
                                           "copied /src/sub/deeper/new-too.txt new 5"};
  std::vector<std::string> dry_copied;
  for (const std::string& line : dry) {
    if (line.starts_with("copied ")) dry_copied.push_back(line);
  }
  EXPECT_EQ(dry_copied, copied);
  EXPECT_EQ(run("real", false), dry) << "the same events as the run itself";
  EXPECT_EQ(ContentOf(tree / "real/sub/deeper/new-too.txt"), "12345");

  TReplivo::Options options;
  options.dry_run = true;
  TReplivo engine(tree / "src", tree / "no-root", fs::Default(), host::Current(), options);
  engine.Run();
  EXPECT_FALSE(fs::test::Exists(tree / "no-root"));
}

}  // namespace
}  // namespace replivo
