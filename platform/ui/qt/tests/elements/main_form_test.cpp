#include "platform/elements/main_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "platform/elements/button.h"
#include "platform/elements/status_bar.h"
#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/links/start_actions.h"

namespace replivo {
namespace {

using testing::FormTest;
using testing::Provider;
using testing::Recorder;

std::vector<bool> placement_calls;  // closing flags, in call order

void RecordingPlacement(THIMainForm& form, bool closing) {
  placement_calls.push_back(closing);
  THIMainForm::CentreOnScreen(form, closing);
}

class MainFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    placement_calls.clear();
    form_->SetCaption("Replivo v1.0 test");
    form_->SetPlacement(&RecordingPlacement);
    form_->ClosePermission = permission_.Link();
    form_->onClose = closed_.Link();
    form_->Init();
  }

  Provider permission_;
  Recorder closed_;
};

TEST_F(MainFormTest, HasAFixedFrameWithMinimiseAndCloseButNoMaximise) {
  ui::qt::FormWindow* window = WindowOf(*form_);
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::Window));
  EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::Tool));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Replivo v1.0 test"));
  // Not resizable: the least and the largest size are the size itself.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->minimumSize(), window->size());
  // No frame on the offscreen platform: the client area takes the outer size.
  EXPECT_EQ(window->size(), QSize(329, 356));
  EXPECT_FALSE(window->isVisible()) << "built hidden";
}

// Qt appends the application's display name to the title of every window
// whose title does not end in it: the folder dialog's title would carry the
// main window's caption.
TEST_F(MainFormTest, TheCaptionTitlesTheWindowAloneNotTheApplication) {
  EXPECT_EQ(WindowOf(*form_)->windowTitle(), QStringLiteral("Replivo v1.0 test"));
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName())
      << "no display name set, so no other title gets one appended";
}

TEST_F(MainFormTest, AStatusBarMakesTheWindowTallerAndLiesBelowTheClientArea) {
  THIStatusBar bar(*form_);
  bar.Init();
  ui::qt::FormWindow* window = WindowOf(*form_);
  const int bar_height = WidgetOf(bar)->height();
  ASSERT_GT(bar_height, 0);
  EXPECT_EQ(window->size(), QSize(329, 356 + bar_height));
  EXPECT_EQ(window->ClientSize(), QSize(329, 356));
  EXPECT_EQ(WidgetOf(bar)->geometry(), QRect(0, 356, 329, bar_height));
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
}

TEST_F(MainFormTest, StartFiresTheStartEventWhileHiddenThenShowsTheWindowCentred) {
  THIStatusBar bar(*form_);
  bar.Init();
  std::vector<std::string> story;
  struct StartWatcher {
    THIMainForm* form;
    std::vector<std::string>* story;
    void doEvent(TData&, std::uint16_t) {
      story->push_back(WindowOf(*form)->isVisible() ? "start event, shown" : "start event, hidden");
    }
  } watcher{form_.get(), &story};
  form_->onStart = EventLink::To<&StartWatcher::doEvent>(&watcher, 0);
  // An element created later registers its own start action after the form's.
  AddStartAction(
      [&] { story.push_back(WindowOf(*form_)->isVisible() ? "later action, shown" : "later action, hidden"); });

  RunStartActions();

  EXPECT_EQ(story, (std::vector<std::string>{"start event, hidden", "later action, shown"}));
  ui::qt::FormWindow* window = WindowOf(*form_);
  ASSERT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowState(), Qt::WindowNoState);
  // Centred on the primary screen's full size, with the status bar's height.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize outer = window->frameGeometry().size();
  EXPECT_EQ(outer.height(), 356 + WidgetOf(bar)->height());
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - outer.width()) / 2,
                                                      screen.y() + (screen.height() - outer.height()) / 2));
  EXPECT_FALSE(placement_calls.empty());
  for (bool closing : placement_calls) EXPECT_FALSE(closing);
  // The list has run and is empty: a second run does nothing.
  story.clear();
  RunStartActions();
  EXPECT_TRUE(story.empty());
}

TEST_F(MainFormTest, WithTheLinksOffTheStartEventReachesNobody) {
  Recorder started;
  form_->onStart = started.Link();
  SetLinksLive(false);
  RunStartActions();
  EXPECT_TRUE(started.got.empty());
  EXPECT_TRUE(WindowOf(*form_)->isVisible());
}

TEST_F(MainFormTest, ACloseIsRefusedWhileThePermissionGivesOneAndAcceptedAtZero) {
  RunStartActions();
  ui::qt::FormWindow* window = WindowOf(*form_);
  placement_calls.clear();

  // Refused: the window stays, nothing fires, and the running loop goes on
  // until the test itself ends it.
  permission_.answer = [] { return TData::Integer(1); };
  int refused_rc = -1;
  {
    QTimer::singleShot(0, window, [window] { window->close(); });
    QTimer::singleShot(50, window, [] { QCoreApplication::exit(5); });
    refused_rc = QCoreApplication::exec();
  }
  EXPECT_EQ(refused_rc, 5) << "a refused close ended the loop";
  EXPECT_EQ(permission_.pulls, 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(closed_.got.empty());
  EXPECT_TRUE(placement_calls.empty());

  // Any non-zero value refuses, a string "7" included.
  permission_.answer = [] { return TData::String("7"); };
  EXPECT_FALSE(window->close());
  EXPECT_EQ(permission_.pulls, 2);
  EXPECT_TRUE(closed_.got.empty());

  // Accepted: the close event fires, the placement step runs with the
  // closing flag, and the loop ends with 0.
  permission_.answer = [] { return TData::Integer(0); };
  QTimer guard;  // ends a loop the close failed to end
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
  guard.start(20000);
  QTimer::singleShot(0, window, [window] { window->close(); });
  const int accepted_rc = QCoreApplication::exec();
  EXPECT_EQ(accepted_rc, 0);
  EXPECT_EQ(permission_.pulls, 3);
  EXPECT_EQ(closed_.got.size(), 1u);
  EXPECT_EQ(placement_calls, std::vector<bool>{true});
  EXPECT_FALSE(window->isVisible());
}

TEST_F(MainFormTest, AnEmptyPermissionAcceptsTheClose) {
  RunStartActions();
  permission_.answer = [] { return TData(); };
  EXPECT_TRUE(form_->RequestClose());
  EXPECT_EQ(closed_.got.size(), 1u);
}

TEST_F(MainFormTest, TheFirstFormAliveIsTheMainWindow) {
  EXPECT_EQ(THIMainForm::Main(), form_.get());
  {
    THIMainForm second;
    EXPECT_EQ(THIMainForm::Main(), form_.get());
  }
  form_.reset();
  EXPECT_EQ(THIMainForm::Main(), nullptr);
}

}  // namespace
}  // namespace replivo
