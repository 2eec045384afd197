// The forwarding rule of FileSystemWrapper: every verb reaches the target in
// the form it was asked in, and a wrapper that changes a verb of two forms
// sees both.
#include "platform/fs/file_system_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fs/testing/temp_folder.h"

namespace replivo::fs {
namespace {

using test::TempFolder;

// Answers every verb with a code of its own and notes which was asked.
class MarkingFileSystem final : public FileSystem {
 public:
  // Verbs in the order they were asked. The test compares the whole list at its end, so a verb
  // that arrived twice, or in its other form, shows up there.
  std::vector<std::string> asked;

  // The null result and the code 1 take two different ways back, the return value and the error
  // reference, and the test checks both after two layers.
  std::unique_ptr<DirectorySearch> OpenSearch(const std::string&, int& error) override {
    return Marked("OpenSearch", error, 1);
  }
  // The comma operator runs Mark first and then yields the look. Info answers 2 and InfoAt 3, so a
  // wrapper that served one form through the other would return the wrong number.
  Look Info(const std::string&) override { return Mark("Info"), Look::Missing(2); }
  Look InfoAt(const Folder&, const std::string&) override { return Mark("InfoAt"), Look::Missing(3); }
  // Hands back a Folder instead of a code, because the relative verbs asked later need one to
  // refer to. The error argument is left as it was.
  std::unique_ptr<Folder> OpenFolder(const std::string& path, int&) override {
    Mark("OpenFolder");
    return std::make_unique<Folder>(path);
  }
  std::unique_ptr<Folder> OpenFolderBeneath(const Folder& root, const std::string& relative, int&) override {
    Mark("OpenFolderBeneath");
    return std::make_unique<Folder>(root.path() + relative);
  }
  int MakeFolder(const std::string&) override { return Mark("MakeFolder"), 4; }
  int MakeFolderAt(const Folder&, const std::string&) override { return Mark("MakeFolderAt"), 5; }
  int CopyFile(const std::string&, const std::string&, const CopyProgress&,
               const std::atomic<std::int32_t>*) override {
    return Mark("CopyFile"), 6;
  }
  int CopyFileAt(const Folder&, const Folder&, const std::string&, const CopyProgress&,
                 const std::atomic<std::int32_t>*) override {
    return Mark("CopyFileAt"), 7;
  }
  int CheckReadable(const std::string&) override { return Mark("CheckReadable"), 8; }
  int CheckReadableAt(const Folder&, const std::string&) override { return Mark("CheckReadableAt"), 9; }
  // The result is empty, so code 10 can reach the caller only through the error reference.
  std::optional<std::string> ReadWholeFile(const std::string&, int& error) override {
    Mark("ReadWholeFile");
    error = 10;
    return std::nullopt;
  }
  std::unique_ptr<WriteBack> OpenWriteBack(const std::string& root, int&) override {
    Mark("OpenWriteBack");
    return std::make_unique<WriteBack>(root);
  }
  int CopyFileFlushed(const std::string&, const std::string&, const CopyProgress&, const std::atomic<std::int32_t>*,
                      WriteBack&) override {
    return Mark("CopyFileFlushed"), 11;
  }
  int CopyFileAtFlushed(const Folder&, const Folder&, const std::string&, const CopyProgress&,
                        const std::atomic<std::int32_t>*, WriteBack&) override {
    return Mark("CopyFileAtFlushed"), 12;
  }
  int Flush(WriteBack&) override { return Mark("Flush"), 13; }

 private:
  void Mark(const char* verb) { asked.emplace_back(verb); }
  // Sets the code before returning null, so that a caller who finds no search also finds the
  // reason.
  std::unique_ptr<DirectorySearch> Marked(const char* verb, int& error, int code) {
    Mark(verb);
    error = code;
    return nullptr;
  }
};

TEST(FileSystemWrapperTest, EveryVerbReachesTheTargetInTheFormItWasAskedIn) {
  MarkingFileSystem target;
  FileSystemWrapper inner(target);
  FileSystemWrapper disk(inner);  // through two layers, as the programs stack them
  // Of the target's verbs only OpenSearch and ReadWholeFile write this variable, first 1 and later
  // 10, so the second check cannot pass on a value left over from the first.
  int error = 0;
  EXPECT_EQ(disk.OpenSearch("/x", error), nullptr);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(disk.Info("/x").error, 2);
  const std::unique_ptr<Folder> folder = disk.OpenFolder("/x", error);
  // The folder is dereferenced by the calls below, so the test must stop here if it is null.
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(disk.InfoAt(*folder, "y").error, 3);
  const std::unique_ptr<Folder> below = disk.OpenFolderBeneath(*folder, "z", error);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(disk.MakeFolder("/x/n"), 4);
  EXPECT_EQ(disk.MakeFolderAt(*below, "n"), 5);
  EXPECT_EQ(disk.CopyFile("/x/a", "/y/a", nullptr, nullptr), 6);
  EXPECT_EQ(disk.CopyFileAt(*folder, *below, "a", nullptr, nullptr), 7);
  EXPECT_EQ(disk.CheckReadable("/x/a"), 8);
  EXPECT_EQ(disk.CheckReadableAt(*folder, "a"), 9);
  EXPECT_FALSE(disk.ReadWholeFile("/list", error).has_value());
  EXPECT_EQ(error, 10);
  const std::unique_ptr<WriteBack> write_back = disk.OpenWriteBack("/y", error);
  ASSERT_NE(write_back, nullptr);
  EXPECT_EQ(disk.CopyFileFlushed("/x/a", "/y/a", nullptr, nullptr, *write_back), 11);
  EXPECT_EQ(disk.CopyFileAtFlushed(*folder, *below, "a", nullptr, nullptr, *write_back), 12);
  EXPECT_EQ(disk.Flush(*write_back), 13);
  // The list must match in order and in length. It holds one entry for each call above, so a layer
  // that asked the target anything extra would fail here even with every code right.
  EXPECT_EQ(target.asked, (std::vector<std::string>{"OpenSearch", "Info", "OpenFolder", "InfoAt", "OpenFolderBeneath",
                                                    "MakeFolder", "MakeFolderAt", "CopyFile", "CopyFileAt",
                                                    "CheckReadable", "CheckReadableAt", "ReadWholeFile",
                                                    "OpenWriteBack", "CopyFileFlushed", "CopyFileAtFlushed", "Flush"}));
}

// Notes each two-form verb it is asked, with its form and its path, and
// hands it on.
class NotingWrapper final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  // One line of text for each request that passed a Forward method below, in order.
  std::vector<std::string> noted;

 protected:
  // Info and InfoAt both arrive here, as a Place that still carries its folder if it had one.
  // Handing the same Place to the base method keeps the form on the way to the target.
  Look ForwardInfo(const Place& place) override {
    Note("look", place);
    return FileSystemWrapper::ForwardInfo(place);
  }
  int ForwardMakeFolder(const Place& place) override {
    Note("make", place);
    return FileSystemWrapper::ForwardMakeFolder(place);
  }
  int ForwardCheckReadable(const Place& place) override {
    Note("check", place);
    return FileSystemWrapper::ForwardCheckReadable(place);
  }
  // Plain, relative and flushed copies all meet here in one CopyRequest. The request is passed on
  // whole, so its progress routine and write-back go along with the paths.
  int ForwardCopy(const CopyRequest& copy) override {
    Note("copy", copy.source());
    // Extends the entry that Note has just pushed, so it must directly follow that call. A flushed
    // relative copy of c.txt ends up as "copy at <src>c.txt -> <dst>c.txt flushed".
    noted.back() += " -> " + copy.destination().path() + (copy.write_back() ? " flushed" : "");
    return FileSystemWrapper::ForwardCopy(copy);
  }

 private:
  // The word "at" appears only when the place has a folder, which is how the test tells the two
  // forms apart although both give a full path.
  void Note(const char* verb, const Place& place) {
    noted.push_back(std::string(verb) + (place.folder() ? " at " : " ") + place.path());
  }
};

// What a decorator or a double changes, it changes for the programs' own
// calls too: those are the relative forms, on the folders the backend
// opened, which must still reach the backend's relative verbs.
TEST(FileSystemWrapperTest, AWrapperThatChangesAVerbSeesBothItsForms) {
  TempFolder temp;
  test::WriteFile(temp / "src/a.txt", "alpha");
  test::WriteFile(temp / "src/b.txt", "beta");
  test::WriteFile(temp / "src/c.txt", "gamma");
  test::MakeFolders(temp / "dst");
  // The noting layer sits beneath a plain wrapper, so a call has to keep its form through the
  // outer layer before it is noted at all.
  NotingWrapper noting(Default());
  FileSystemWrapper disk(noting);
  int error = 0;
  const std::unique_ptr<Folder> src = disk.OpenFolder(temp / "src", error);
  const std::unique_ptr<Folder> dst = disk.OpenFolder(temp / "dst", error);
  // Both folders are dereferenced below, so a failed open ends the test here.
  ASSERT_TRUE(src && dst) << error;

  EXPECT_TRUE(disk.Info(temp / "src/a.txt"));
  EXPECT_EQ(disk.InfoAt(*src, "b.txt")->size, 4);
  EXPECT_EQ(disk.CheckReadable(temp / "src/a.txt"), 0);
  EXPECT_EQ(disk.CheckReadableAt(*src, "b.txt"), 0);
  EXPECT_EQ(disk.MakeFolder(temp / "dst/one"), 0);
  EXPECT_EQ(disk.MakeFolderAt(*dst, "two"), 0);
  // Each of the three copies moves only four or five bytes and is expected to report once, which
  // makes three in all.
  int reports = 0;
  const CopyProgress progress = [&](std::int64_t, std::int64_t) { ++reports; };
  EXPECT_EQ(disk.CopyFile(temp / "src/a.txt", temp / "dst/a.txt", progress, nullptr), 0);
  EXPECT_EQ(disk.CopyFileAt(*src, *dst, "b.txt", progress, nullptr), 0);
  // Opened on the destination folder that the flushed copy writes into, and flushed only after
  // that copy has returned.
  const std::unique_ptr<WriteBack> write_back = disk.OpenWriteBack(dst->path(), error);
  ASSERT_NE(write_back, nullptr) << error;
  EXPECT_EQ(disk.CopyFileAtFlushed(*src, *dst, "c.txt", progress, nullptr, *write_back), 0);
  EXPECT_EQ(disk.Flush(*write_back), 0);

  // The expected lines append a bare name to these, so both paths must already end in a separator.
  // Opening folders, opening the write-back and flushing add no entry, which leaves nine.
  const std::string s = src->path();
  const std::string d = dst->path();
  EXPECT_EQ(noting.noted, (std::vector<std::string>{
                              "look " + temp / "src/a.txt", "look at " + s + "b.txt",
                              "check " + temp / "src/a.txt", "check at " + s + "b.txt",
                              "make " + temp / "dst/one", "make at " + d + "two",
                              "copy " + temp / "src/a.txt" + " -> " + temp / "dst/a.txt",
                              "copy at " + s + "b.txt -> " + d + "b.txt",
                              "copy at " + s + "c.txt -> " + d + "c.txt flushed",
                          }));
  EXPECT_EQ(test::TreeOf(temp / "dst", true),
            (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "one/", "two/"}));
  EXPECT_EQ(test::ContentOf(temp / "dst/b.txt"), "beta");
  EXPECT_EQ(test::ContentOf(temp / "dst/c.txt"), "gamma");
  EXPECT_EQ(reports, 3) << "the caller's progress routine reached the backend's copy, every form";
}

}  // namespace
}  // namespace replivo::fs
