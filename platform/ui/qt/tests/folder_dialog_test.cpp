#include "platform/ui/folder_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "platform/ui/form.h"
#include "platform/ui/qt/native_controls.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui::qt {
namespace {

struct SeenDialog {
  bool seen = false;
  QString title;
  QWidget* parent = nullptr;
  QFileDialog::FileMode mode = QFileDialog::AnyFile;
  bool dirs_only = false;
  bool modal = false;
  QString directory;
};

// Once Qt's dialog is up: record it, then let `act` confirm or cancel it.
void WhenDialogShows(SeenDialog& seen, std::function<void(QFileDialog*)> act) {
  auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) {
    QTimer::singleShot(10, [&seen, act] { WhenDialogShows(seen, act); });
    return;
  }
  seen.seen = true;
  seen.title = dialog->windowTitle();
  seen.parent = dialog->parentWidget();
  seen.mode = dialog->fileMode();
  seen.dirs_only = dialog->testOption(QFileDialog::ShowDirsOnly);
  seen.modal = dialog->isModal();
  seen.directory = QDir(dialog->directory()).canonicalPath();
  act(dialog);
}

class QtFolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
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
  QTimer::singleShot(0, [&seen, chosen] {
    WhenDialogShows(seen, [chosen](QFileDialog* dialog) {
      dialog->selectFile(chosen);
      static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides accept()
    });
  });
  const std::optional<std::string> picked = NativeFolderDialog().PickFolder(owner_.get(), "Pick one", PathFromQt(start_));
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
  EXPECT_TRUE(seen.seen);
}

TEST_F(QtFolderDialogTest, AMissingInitialFolderLeavesTheStartToTheSystem) {
  SeenDialog seen;
  QTimer::singleShot(0, [&seen] { WhenDialogShows(seen, [](QFileDialog* dialog) { dialog->reject(); }); });
  NativeFolderDialog().PickFolder(owner_.get(), "t", PathFromQt(root_.path() + QStringLiteral("/missing")));
  ASSERT_TRUE(seen.seen);
  EXPECT_TRUE(QDir(seen.directory).exists());
}

class FixedAnswer final : public FolderDialog {
 public:
  std::optional<std::string> PickFolder(Form*, const std::string&, const std::string&) override { return "x"; }
};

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
