/*
 * Opens the real folder dialog and checks what it shows, where it starts and what it returns.
 * PickFolder blocks until the dialog closes, so each dialog test first queues a timer; the timer
 * fires inside the dialog's event loop, where WhenDialogShows records the dialog's state and then
 * runs the action that confirms or cancels it. The test checks the record once PickFolder has
 * returned. Two further tests need no dialog: one checks which mounts count as user volumes, the
 * other how a substitute dialog is installed and removed.
 */
#include "platform/ui/folder_dialog.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QToolButton>
#include <QUrl>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "platform/ui/form.h"
#include "platform/ui/qt/folder_places.h"
#include "platform/ui/qt/native_controls.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui::qt {
namespace {

// A copy of the dialog's state, taken while it is up, for checks made after PickFolder has
// returned. The defaults differ from the values the tests expect, so a field that was not filled
// in does not pass by chance.
struct SeenDialog {
  bool seen = false;
  QString title;
  QWidget* parent = nullptr;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool dirs_only = false;
  bool modal = false;
  bool qts_own = false;
  QString directory;
  QList<QUrl> sidebar;
};

// Once Qt's dialog is up: record it, then let `act` confirm or cancel it.
void WhenDialogShows(SeenDialog& seen, std::function<void(QFileDialog*)> act) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) {
    // Not up yet: look again in 10 ms, from the event loop, so that the dialog gets the chance to
    // appear. The record is held by reference and must outlive the retries, while the action is
    // copied into each of them.
    QTimer::singleShot(10, [&seen, act] { WhenDialogShows(seen, act); });
    return;
  }
  seen.seen = true;
  seen.title = dialog->windowTitle();
  seen.parent = dialog->parentWidget();
  seen.mode = dialog->fileMode();
  seen.dirs_only = dialog->testOption(QFileDialog::ShowDirsOnly);
  seen.modal = dialog->isModal();
  seen.qts_own = dialog->testOption(QFileDialog::DontUseNativeDialog);
  // Canonical, like the paths it is compared with, so that a symbolic link in the temporary
  // directory's path makes no difference.
  seen.directory = QDir(dialog->directory()).canonicalPath();
  seen.sidebar = dialog->sidebarUrls();
  // The action comes last because it closes the dialog; everything has been recorded by then.
  act(dialog);
}

// Gives each test its own temporary tree, with a folder "start" holding an empty folder "chosen",
// and a form to own the dialog.
class QtFolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    // Makes both levels, "start" and "chosen" in it, with one call.
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("start/chosen")));
    start_ = QDir(root_.path() + QStringLiteral("/start")).canonicalPath();
    chosen_ = start_ + QStringLiteral("/chosen");
  }

  QTemporaryDir root_;
  QString start_;
  QString chosen_;
  std::unique_ptr<Form> owner_ = MakeForm();
};

TEST_F(QtFolderDialogTest, ConfirmedFolderIsReturnedFromAModalFolderOnlyDialogOfTheOwner) {
  SeenDialog seen;
  const QString chosen = chosen_;
  // Queued before PickFolder is called, because that call does not return until something closes
  // the dialog.
  QTimer::singleShot(0, [&seen, chosen] {
    WhenDialogShows(seen, [chosen](QFileDialog* dialog) {
      dialog->selectFile(chosen);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides accept()
    });
  });
  const std::optional<std::string> picked = NativeFolderDialog().PickFolder(owner_.get(), "Pick one", PathFromQt(start_));
  // Fatal, since without a recorded dialog the checks below would only compare default values.
  ASSERT_TRUE(seen.seen);
  EXPECT_EQ(seen.title, QStringLiteral("Pick one"));
  EXPECT_EQ(seen.parent, WindowOf(*owner_));
  EXPECT_EQ(seen.mode, QFileDialog::Directory);
  EXPECT_TRUE(seen.dirs_only);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ(seen.directory, start_);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(QDir(PathToQt(*picked)).canonicalPath(), chosen_);
}

// The window speaks Russian, so Qt's own dialog must too: its buttons come
// from Qt's Russian translations, which the application installs.
TEST_F(QtFolderDialogTest, TheDialogsButtonsSpeakTheWindowsRussian) {
  SeenDialog seen;
  QStringList buttons;
  QTimer::singleShot(0, [&seen, &buttons] {
    WhenDialogShows(seen, [&buttons](QFileDialog* dialog) {
      for (const QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        // The ampersand marks the keyboard shortcut in a button's text and is removed, so that
        // "&Cancel" compares as "Cancel".
        for (const QAbstractButton* button : box->buttons()) buttons << button->text().remove(QLatin1Char('&'));
      }
      dialog->reject();
    });
  });
  NativeFolderDialog().PickFolder(owner_.get(), "Выберите каталог", PathFromQt(start_));
  ASSERT_TRUE(seen.seen);
  EXPECT_TRUE(buttons.contains(QStringLiteral("Отмена"))) << buttons.join(QStringLiteral(", ")).toStdString();
  EXPECT_FALSE(buttons.contains(QStringLiteral("Cancel")));
}

TEST_F(QtFolderDialogTest, CancelReturnsNothing) {
  SeenDialog seen;
  QTimer::singleShot(0, [&seen] { WhenDialogShows(seen, [](QFileDialog* dialog) { dialog->reject(); }); });
  EXPECT_FALSE(NativeFolderDialog().PickFolder(owner_.get(), "t", PathFromQt(start_)).has_value());
  // Shows that the empty result came from a dialog that was cancelled and not from one that never
  // opened.
  EXPECT_TRUE(seen.seen);
}

// A folder typed into the box that is not made yet opens the dialog at the
// nearest folder of it that is; an empty box at the home folder.
TEST_F(QtFolderDialogTest, ItOpensAtTheNearestExistingFolderOrAtHome) {
  // Opening for writing creates the file. It is there for the case in which the given path exists
  // but is not a folder.
  ASSERT_TRUE(QFile(start_ + QStringLiteral("/a file")).open(QIODevice::WriteOnly));
  // Each case pairs the path given with the folder expected. "not made/nor this" loses both
  // missing parts and ends at "start"; "chosen/Новая/" loses one, its trailing slash
  // notwithstanding; the path of a file ends at the folder that holds it.
  const struct {
    QString initial;
    QString opened;
  } cases[] = {
      {start_, start_},
      {chosen_, chosen_},
      {start_ + QStringLiteral("/not made/nor this"), start_},
      {chosen_ + QStringLiteral("/Новая/"), chosen_},
      {start_ + QStringLiteral("/a file"), start_},
      {QString(), QDir(QDir::homePath()).canonicalPath()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.initial.toStdString());
    SeenDialog seen;
    QTimer::singleShot(0, [&seen] { WhenDialogShows(seen, [](QFileDialog* dialog) { dialog->reject(); }); });
    NativeFolderDialog().PickFolder(owner_.get(), "t", PathFromQt(c.initial));
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.directory, c.opened);
  }
}

// Qt's own dialog, on every desktop: its "new folder" button makes a folder
// where the dialog stands, ready to be named and picked.
TEST_F(QtFolderDialogTest, ItIsQtsOwnDialogAndMakesANewFolderWhereItStands) {
  SeenDialog seen;
  bool button_usable = false;
  QTimer::singleShot(0, [&] {
    WhenDialogShows(seen, [&](QFileDialog* dialog) {
      auto* button = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
      // The button is looked up by the object name Qt gives it in its own dialog. The null check
      // comes first, so a dialog without that button fails the test instead of crashing it.
      button_usable = button != nullptr && button->isVisible() && button->isEnabled();
      // The click makes the folder on disk at once, and rejecting the dialog afterwards does not
      // take it back.
      if (button_usable) button->click();
      dialog->reject();
    });
  });
  NativeFolderDialog().PickFolder(owner_.get(), "t", PathFromQt(chosen_));
  ASSERT_TRUE(seen.seen);
  EXPECT_TRUE(seen.qts_own);
  EXPECT_TRUE(button_usable);
  // The folder was empty before, as each test has a fresh tree, so the single entry is the one the
  // button made.
  EXPECT_EQ(QDir(chosen_).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1) << "one new folder made";
}

// The file system type alone does not decide: ext4 is listed at /mnt/backup but not at / or /home,
// and vfat under /media but not at /boot/efi. Nor does the device: a loop device counts under a
// home folder but not under /snap.
TEST(FolderPlacesTest, TheSidebarListsDisksSticksAndSharesNotTheSystemsOwnMounts) {
  const struct {
    const char* root;
    const char* device;
    const char* type;
    bool listed;
  } cases[] = {
      {"/media/ann/STICK", "/dev/sdb1", "vfat", true},
      {"/run/media/ann/Фото 2024", "/dev/sdc1", "exfat", true},
      {"/media/ann/EXFAT", "/dev/sdc1", "fuseblk", true},  // exFAT or NTFS through FUSE
      {"/mnt/backup", "/dev/mapper/backup", "ext4", true},
      {"/media/cdrom0", "/dev/sr0", "iso9660", true},
      {"/home/ann/mnt/disk.img", "/dev/loop3", "ext4", true},
      {"/mnt/nas", "nas:/export/photos", "nfs4", true},
      {"/mnt/share", "//server/share", "cifs", true},
      {"/home/ann/remote", "ann@host:/srv", "fuse.sshfs", true},
      {"/", "/dev/sda2", "ext4", false},
      {"/home", "/dev/sda3", "ext4", false},
      {"/boot/efi", "/dev/sda1", "vfat", false},
      {"/var/lib/docker/overlay2/x/merged", "overlay", "overlay", false},
      {"/snap/core22/1033", "/dev/loop7", "squashfs", false},
      {"/tmp/.mount_AppXyz", "/dev/loop8", "erofs", false},
      {"/run/user/1000", "tmpfs", "tmpfs", false},
      {"/run/user/1000/gvfs", "gvfsd-fuse", "fuse.gvfsd-fuse", false},
      {"/tmp", "tmpfs", "tmpfs", false},
      {"/dev/shm", "tmpfs", "tmpfs", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUserVolume(QString::fromUtf8(c.root), c.device, c.type), c.listed) << c.root << " " << c.type;
  }
}

// A stick mounted now (an image on a loop device) is in the dialog's sidebar,
// after the computer and the home folder; a memory file system is not.
TEST_F(QtFolderDialogTest, TheSidebarListsTheVolumesMountedNow) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting an image and a tmpfs needs root";
  const QString image = root_.path() + QStringLiteral("/stick.img");
  const QString stick = root_.path() + QStringLiteral("/STICK");
  const QString memory = root_.path() + QStringLiteral("/memory");
  ASSERT_TRUE(QDir().mkpath(stick) && QDir().mkpath(memory));
  // True only if the shell command ran and ended with status 0.
  auto run = [](const QString& command) { return std::system(command.toLocal8Bit().constData()) == 0; };
  // The image is a plain file and not a block device, which is why mkfs is given -F. This skip and
  // the next one happen while nothing is mounted, so they leave nothing to undo.
  if (!run(QStringLiteral("truncate -s 4M '%1' && mkfs.ext4 -q -F '%1' >/dev/null 2>&1").arg(image))) {
    GTEST_SKIP() << "mkfs.ext4 failed or is missing";
  }
  if (!run(QStringLiteral("mount -o loop '%1' '%2' >/dev/null 2>&1").arg(image, stick))) {
    GTEST_SKIP() << "no loop device to mount the image on";
  }
  // A failed tmpfs mount does not stop the test; the result is kept so that only a mount that
  // succeeded is undone.
  const bool memory_mounted = run(QStringLiteral("mount -t tmpfs -o size=1M tmpfs '%1'").arg(memory));
  SeenDialog seen;
  QTimer::singleShot(0, [&seen] { WhenDialogShows(seen, [](QFileDialog* dialog) { dialog->reject(); }); });
  NativeFolderDialog().PickFolder(owner_.get(), "t", PathFromQt(start_));
  // Unmounting comes before the assertions, because a fatal one returns at once and would leave
  // the mounts in place, and the temporary directory could not then be removed.
  if (memory_mounted) run(QStringLiteral("umount '%1'").arg(memory));
  run(QStringLiteral("umount '%1'").arg(stick));  // the loop device goes with it

  ASSERT_TRUE(seen.seen);
  // The computer, the home folder and the stick make at least three; being fatal, the check also
  // guards the indexing below.
  ASSERT_GE(seen.sidebar.size(), 3);
  // The bare "file:" address is how Qt's sidebar denotes the computer.
  EXPECT_EQ(seen.sidebar[0], QUrl(QStringLiteral("file:")));
  EXPECT_EQ(seen.sidebar[1], QUrl::fromLocalFile(QDir::homePath()));
  EXPECT_TRUE(seen.sidebar.contains(QUrl::fromLocalFile(stick))) << "the stick";
  EXPECT_FALSE(seen.sidebar.contains(QUrl::fromLocalFile(memory))) << "the memory file system";
}

class FixedAnswer final : public FolderDialog {
 public:
  std::optional<std::string> PickFolder(Form*, const std::string&, const std::string&) override { return "x"; }
};

// Compares addresses, so it checks which object is in use without opening a dialog.
TEST(FolderDialogSeamTest, AnInstalledDialogStandsInUntilRemoved) {
  FixedAnswer fixed;
  EXPECT_EQ(&CurrentFolderDialog(), &NativeFolderDialog());
  InstallFolderDialog(&fixed);
  EXPECT_EQ(&CurrentFolderDialog(), &fixed);
  InstallFolderDialog(nullptr);
  EXPECT_EQ(&CurrentFolderDialog(), &NativeFolderDialog());
}

}  // namespace
}  // namespace replivo::ui::qt
