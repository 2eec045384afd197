// The program's entry, run whole: the "/ih" rule, start-up with and without
// a settings file, and the end of a normal run.
#include "app/entry.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include "app/main_form_scheme.h"
#include "app/tests/scheme_fixture.h"
#include "platform/ui/qt/form_window.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::testing {
namespace {

using EntryTest = SchemeTest;

// Calls `step` every few milliseconds while the entry's loop (or its
// message box) runs.
class Poller {
 public:
  // RunProgram blocks the test, so the step has to run from inside an event loop that RunProgram
  // starts. The connection ends when timer_ is destroyed with the Poller, which must therefore not
  // outlive what the step captures by reference.
  explicit Poller(std::function<void()> step) {
    QObject::connect(&timer_, &QTimer::timeout, std::move(step));
    timer_.start(5);
  }

 private:
  QTimer timer_;
};

QMessageBox* OpenMessageBox() {
  if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return box;
  // A box can be visible without being the active modal widget, so the top-level widgets are
  // searched as well.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

int VisibleFormWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (dynamic_cast<ui::qt::FormWindow*>(widget) != nullptr && widget->isVisible()) ++count;
  }
  return count;
}

// The icon, owned and form_windows fields start at values the test rejects, so a field that was
// not filled in fails instead of passing unnoticed.
struct InfoBoxSeen {
  bool shown = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::Information;
  QMessageBox::StandardButtons buttons;
  bool owned = true;
  bool scheme_existed = false;
  int form_windows = -1;
};

InfoBoxSeen RunAndDismissInfoBox(const std::vector<std::string>& arguments, int& exit_code) {
  InfoBoxSeen seen;
  Poller poller([&] {
    // Looked at on each tick, before the early return below, so a scheme noticed without a box on
    // screen counts too.
    if (TClassMainForm_5A05D00::Current() != nullptr) seen.scheme_existed = true;
    QMessageBox* box = OpenMessageBox();
    // A tick after the click may still find the box; the first record is kept and the button is
    // not clicked again.
    if (box == nullptr || seen.shown) return;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.owned = box->parentWidget() != nullptr;
    seen.form_windows = VisibleFormWindows();
    // Comes last, since the click ends the box and lets RunProgram return; everything about the
    // box has to be read before it.
    box->button(QMessageBox::Ok)->click();
  });
  exit_code = RunProgram(arguments);
  return seen;
}

TEST_F(EntryTest, SlashIhShowsTheInformationBoxAndNothingElse) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/ih"}, std::vector<std::string>{"\"/ih\"", "more"}}) {
    SCOPED_TRACE(arguments.front());
    // Folders are put in the file beforehand so that a load would show up in the variables and a
    // save could show up in the text compared below.
    WriteSettings("[path]\nsourse=/kept/source\ndest=/kept/dest\n");
    int exit_code = -1;
    const InfoBoxSeen seen = RunAndDismissInfoBox(arguments, exit_code);

    EXPECT_EQ(exit_code, 0);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, QStringLiteral("Сделано в HiAsm."));
    EXPECT_EQ(seen.title, QStringLiteral("HiAsm Info"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The box is shown before a main window exists, so it has no parent.
    EXPECT_FALSE(seen.owned);
    EXPECT_FALSE(seen.scheme_existed);
    EXPECT_EQ(seen.form_windows, 0);
    // The settings were neither read nor written.
    EXPECT_TRUE(variables::Get("sourse").IsEmpty());
    EXPECT_EQ(Settings(), "[path]\nsourse=/kept/source\ndest=/kept/dest\n");
    // StartMainForm is what turns the switch on, and the "/ih" path returns before reaching it.
    EXPECT_FALSE(LinksLive());
  }
}

TEST_F(EntryTest, SlashIhAsInformationBoxWritesNoSettingsFile) {
  int exit_code = -1;
  ASSERT_TRUE(RunAndDismissInfoBox({"/ih"}, exit_code).shown);
  EXPECT_EQ(exit_code, 0);
  EXPECT_FALSE(SettingsExist());
}

// What a normal run shows when its window first appears; then it closes the
// window as a user would.
struct FirstShowing {
  bool shown = false;
  QString source_text;
  QString dest_text;
  QString source_cue;
  bool settings_file_existed = false;
  bool other_widgets_shown = false;
};

// Runs the program until its window is visible, records what it shows, then closes it, which ends
// the message loop and lets RunProgram return. The step runs inside that loop.
FirstShowing RunAndClose(const std::vector<std::string>& arguments, const std::string& settings_path,
                         int& exit_code) {
  FirstShowing seen;
  bool closed = false;
  Poller poller([&] {
    TClassMainForm_5A05D00* scheme = TClassMainForm_5A05D00::Current();
    // Current() stays set until the end of the teardown, so it is `closed` that keeps a later tick
    // from closing the window a second time.
    if (scheme == nullptr || closed) return;
    ui::qt::FormWindow* window = WindowOf(*scheme->MainForm);
    if (!window->isVisible()) return;
    seen.shown = true;
    seen.source_text = EditOf(*scheme->SourceEdit)->text();
    seen.dest_text = EditOf(*scheme->DestEdit)->text();
    seen.source_cue = EditOf(*scheme->SourceEdit)->placeholderText();
    // Has to be read before close(), because the accepted close saves the settings and so creates
    // the file.
    seen.settings_file_existed = QFile::exists(ui::qt::PathToQt(settings_path));
    seen.other_widgets_shown = OpenMessageBox() != nullptr;
    // Set before the call, so that a tick delivered while close() is still running returns at
    // once.
    closed = true;
    window->close();
  });
  exit_code = RunProgram(arguments);
  return seen;
}

TEST_F(EntryTest, FirstStartWithoutSettingsShowsEmptyBoxesAndTheCloseCreatesTheFile) {
  int exit_code = -1;
  // "/ih" as the second argument is a normal run.
  const FirstShowing seen = RunAndClose({"--flag", "/ih"}, SettingsPath(), exit_code);

  EXPECT_EQ(exit_code, 0);
  ASSERT_TRUE(seen.shown);
  EXPECT_FALSE(seen.other_widgets_shown);
  EXPECT_EQ(seen.source_text, QString());
  EXPECT_EQ(seen.dest_text, QString());
  EXPECT_EQ(seen.source_cue, QStringLiteral("   Выберите каталог"));
  EXPECT_FALSE(seen.settings_file_existed) << "the load must not create the file";
  // The close sends both empty box texts into the variables before the save, so both keys are
  // written with empty values.
  EXPECT_EQ(Settings(), "[path]\nsourse=\ndest=\n");
  EXPECT_EQ(TClassMainForm_5A05D00::Current(), nullptr);
}

TEST_F(EntryTest, StartWithSettingsShowsTheFoldersBeforeTheWindowAppears) {
  // The "sourse" under [other] is a decoy: a load that ignored the section could put "/not/these"
  // in the box. "extra" shows whether the save keeps keys it does not own.
  WriteSettings(
      "[other]\nsourse=/not/these\n"
      "[path]\nsourse=/home/u/Фото\ndest=/mnt/backup/Фото\nextra=kept\n");
  // The boxes must hold the folders at the moment the window is first shown:
  // the start event runs before the showing.
  struct ShowWatch : QObject {
    bool seen = false;
    QString source_at_show;
    bool eventFilter(QObject* object, QEvent* event) override {
      // Only the first showing of a form window is recorded; later Show events must not overwrite
      // the text taken then.
      if (event->type() == QEvent::Show && !seen && dynamic_cast<ui::qt::FormWindow*>(object) != nullptr) {
        seen = true;
        if (TClassMainForm_5A05D00* scheme = TClassMainForm_5A05D00::Current()) {
          source_at_show = EditOf(*scheme->SourceEdit)->text();
        }
      }
      // False passes the event on to its receiver, so watching does not change the showing.
      return false;
    }
  } watch;
  // Installed on the application, because the window does not exist until RunProgram builds it.
  qApp->installEventFilter(&watch);

  int exit_code = -1;
  const FirstShowing seen = RunAndClose({}, SettingsPath(), exit_code);

  EXPECT_EQ(exit_code, 0);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.source_text, QStringLiteral("/home/u/Фото"));
  EXPECT_EQ(seen.dest_text, QStringLiteral("/mnt/backup/Фото"));
  qApp->removeEventFilter(&watch);
  ASSERT_TRUE(watch.seen);
  // The poller reads the boxes only some time after the showing; this value was taken during the
  // Show event, so it is the one that proves the order.
  EXPECT_EQ(watch.source_at_show, QStringLiteral("/home/u/Фото"));
  // The save writes the two keys back and leaves everything else in place.
  EXPECT_EQ(Settings(),
            "[other]\nsourse=/not/these\n"
            "[path]\nsourse=/home/u/Фото\ndest=/mnt/backup/Фото\nextra=kept\n");
}

}  // namespace
}  // namespace replivo::testing
