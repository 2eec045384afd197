/*
 * Checks the captioned edit box and its browse button through the Qt widgets behind them: text
 * pulled in and sent out, layout, cue text, focus and the keys that open the picker. The fixture
 * links the box's Text to source_, which answers pulls, and its onBrowse to browsed_, which
 * records what is fired. Tests that depend on the focus call ShowAndActivate first and then wait
 * for the focus to arrive through the event loop.
 */
#include "platform/elements/edit_ex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "platform/elements/button.h"
#include "platform/elements/tests/visual_support.h"
#include "platform/ui/qt/tests/kind_widgets.h"
#include "platform/ui/qt/captioned_edit.h"
#include "platform/ui/qt/testing/typing.h"
#include "platform/ui/qt/testing/wait_for.h"

namespace replivo {
namespace {

using testing::Provider;
using testing::Recorder;
using ui::qt::testing::WaitFor;

class EditExTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    edit_ = std::make_unique<THIEditEx>(*form_);
    edit_->SetBounds(10, 5, 300, 34);
    edit_->SetCaption("Источник:");
    edit_->SetCueText("   Выберите каталог");
    edit_->SetCtl3D(true);
    edit_->SetMaxLength(0);
    edit_->Text = source_.Link();
    edit_->onBrowse = browsed_.Link();
    edit_->Init();
  }
  void TearDown() override {
    edit_.reset();
    FormTest::TearDown();
  }

  // Hands doText a value without data, which makes the box ask its Text link for the text. What it
  // gets is whatever source_.answer returns at that moment, so a test sets the answer first.
  void Pull() {
    TData none;
    edit_->doText(none, 1);
  }
  void ShowAndActivate() {
    WindowOf(*form_)->show();
    WindowOf(*form_)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(WindowOf(*form_)));
  }

  Provider source_;
  Recorder browsed_;
  std::unique_ptr<THIEditEx> edit_;
};

TEST_F(EditExTest, TextInputShowsThePulledTextAndKeepsTheCaretWhereTheTextAllows) {
  source_.answer = [] { return TData::String("/home/user/source"); };
  Pull();
  EXPECT_EQ(source_.pulls, 1);
  EXPECT_EQ(edit_->EditText(), "/home/user/source");

  struct Case {
    const char* what;
    int caret_before;
    const char* next;
    int caret_after;
  };
  // The caret ends at the smaller of its old position and the new text's length: 12 with "/tmp"
  // gives 4, and 3 with a longer path stays 3.
  const Case cases[] = {
      {"longer text keeps the caret", 3, "/srv/backup/target", 3},
      {"shorter text puts it at the end", 12, "/tmp", 4},
      {"the caret at 0 stays at 0", 0, "/media/disk", 0},
      {"empty text", 5, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    source_.answer = [] { return TData::String("/home/user/source"); };
    // Each round starts from the same 17 characters, so every caret_before in the table is a
    // position that exists.
    Pull();
    EditOf(*edit_)->setCursorPosition(c.caret_before);
    const std::string next = c.next;
    source_.answer = [next] { return TData::String(next); };
    Pull();
    EXPECT_EQ(edit_->EditText(), c.next);
    EXPECT_EQ(EditOf(*edit_)->cursorPosition(), c.caret_after);
  }
}

TEST_F(EditExTest, AnUnboundOrSilentProviderShowsEmptyText) {
  // Text is put in before each of the two pulls, since an empty box afterwards would otherwise
  // prove nothing.
  edit_->SetText("typed");
  source_.answer = [] {
    TData none;
    none.kind = kDataNoAnswer;
    return none;
  };
  Pull();
  EXPECT_EQ(edit_->EditText(), "");
  // A link with no target is the unbound case, while the answer above came from a provider that is
  // linked but says it has nothing.
  edit_->Text = EventLink();
  edit_->SetText("typed");
  Pull();
  EXPECT_EQ(edit_->EditText(), "");
}

TEST_F(EditExTest, PathBytesSurviveTheTripThroughTheBox) {
  // The line edit holds UTF-16 and the path is UTF-8, where each Cyrillic letter takes two bytes,
  // so the comparison covers the conversion in both directions.
  const std::string path = "/home/user/Приёмник/файлы";
  source_.answer = [path] { return TData::String(path); };
  Pull();
  EXPECT_EQ(edit_->EditText(), path);
}

// What the box shows goes out as it stands, however it got there: typed over
// a shown folder, pasted, shown by the program, emptied (the cue text is
// never the text).
TEST_F(EditExTest, TheShownTextGoesOutTypedPastedShownOrEmpty) {
  Recorder sent;
  edit_->onText = sent.Link();
  // Takes the text out both ways: doSendText fires it into `sent`, and CurrentText gives the value
  // returned here. The fired values are compared at the end, one for each call of send.
  auto send = [&] {
    TData none;
    edit_->doSendText(none, 0);
    TData current;
    edit_->CurrentText(current, 0);
    EXPECT_EQ(current.kind, kDataString);
    return current.sdata;
  };
  QLineEdit* line = EditOf(*edit_);
  source_.answer = [] { return TData::String("/media/usb"); };
  Pull();
  EXPECT_EQ(send(), "/media/usb");
  // Moves the caret to the end without selecting, so the typed characters follow "/media/usb" and
  // replace nothing.
  line->end(false);
  ui::qt::testing::TypeText(line, QStringLiteral("2/Фото"));
  EXPECT_EQ(send(), "/media/usb2/Фото");
  line->selectAll();
  line->insert(QStringLiteral("/srv/pasted copy"));  // what a paste over a selection does
  EXPECT_EQ(send(), "/srv/pasted copy");
  line->selectAll();
  QTest::keyClick(line, Qt::Key_Delete);
  ASSERT_EQ(line->placeholderText(), QStringLiteral("   Выберите каталог")) << "the cue text shows";
  EXPECT_EQ(send(), "");
  ASSERT_EQ(sent.got.size(), 4u);
  const char* expected[] = {"/media/usb", "/media/usb2/Фото", "/srv/pasted copy", ""};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sent.got[i].kind, kDataString);
    EXPECT_EQ(sent.got[i].sdata, expected[i]);
  }
}

TEST_F(EditExTest, CaptionAboveTheEditPartAndTheBrowseButtonInsideItsRightEnd) {
  ui::qt::CaptionedEdit* box = BoxOf(*edit_);
  QLabel* caption = box->Caption();
  QLineEdit* line = EditOf(*edit_);
  QToolButton* browse = BrowseButtonOf(*edit_);
  EXPECT_EQ(box->geometry(), QRect(10, 5, 300, 34));
  EXPECT_EQ(caption->text(), QStringLiteral("Источник:"));
  EXPECT_EQ(caption->pos(), QPoint(0, 0));
  EXPECT_EQ(caption->size(), caption->sizeHint());
  // The edit part gets all the height the caption leaves, so the caption's font decides how the 34
  // pixels are shared.
  EXPECT_EQ(line->geometry(), QRect(0, caption->height(), 300, 34 - caption->height()));
  EXPECT_EQ(browse->parentWidget(), line);
  // The button is as wide as the edit part is high, but at least 24: under a caption 16 high the
  // edit part has 18, and the button is still 24 wide.
  EXPECT_EQ(browse->width(), std::max(24, 34 - caption->height()));
  // At the right end, inside the edit part's edge, as high as its inside.
  EXPECT_LE(browse->geometry().right(), line->width() - 1);
  // The few pixels allowed here and for the height leave room for the line edit's frame, whose
  // thickness depends on the style.
  EXPECT_GE(browse->geometry().right(), line->width() - 4);
  EXPECT_GE(browse->y(), 0);
  EXPECT_LE(browse->geometry().bottom(), line->height() - 1);
  EXPECT_GE(browse->height(), line->height() - 6);
  EXPECT_EQ(line->textMargins().right(), browse->width()) << "typed text never runs under the button";
  EXPECT_TRUE(browse->text().isEmpty());
  EXPECT_FALSE(browse->icon().isNull());
  EXPECT_EQ(browse->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(line->isReadOnly());
  EXPECT_EQ(line->echoMode(), QLineEdit::Normal);
  EXPECT_GE(line->maxLength(), 32767) << "0 is the largest limit";
  EXPECT_TRUE(line->hasFrame()) << "3-D look on";
  EXPECT_EQ(line->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

TEST_F(EditExTest, TheCueTextShowsOnlyWhileEmptyAndUnfocused) {
  THIButton other(*form_);
  other.Init();
  QLineEdit* line = EditOf(*edit_);
  EXPECT_EQ(line->placeholderText(), QStringLiteral("   Выберите каталог"));
  ShowAndActivate();
  // The focus is parked on another control first, so that the box is certainly unfocused when the
  // cue text is read.
  WidgetOf(other)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return WidgetOf(other)->hasFocus(); }));
  EXPECT_EQ(line->placeholderText(), QStringLiteral("   Выберите каталог"));
  line->setFocus();
  ASSERT_TRUE(WaitFor([&] { return line->hasFocus(); }));
  // QLineEdit goes on showing its placeholder in an empty box that has the focus, so the cue text
  // has to be taken out on focus and put back afterwards.
  EXPECT_TRUE(line->placeholderText().isEmpty());
  WidgetOf(other)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return !line->hasFocus(); }));
  EXPECT_EQ(line->placeholderText(), QStringLiteral("   Выберите каталог"));
  WindowOf(*form_)->hide();
}

TEST_F(EditExTest, ABrowseClickTakesTheFocusFromEveryControlThenGivesTheButtonsCorner) {
  THIButton other(*form_);
  other.SetBounds(10, 300, 70, 20);
  other.Init();
  // Looks at the focus from inside the browse output. A check after the click could not tell
  // whether the focus had gone before the output fired or only later.
  struct FocusAtBrowse {
    THIMainForm* form;
    THIButton* other;
    THIEditEx* edit;
    bool any_control_focused = true;
    void doEvent(TData&, std::uint16_t) {
      any_control_focused = WidgetOf(*other)->hasFocus() || EditOf(*edit)->hasFocus();
    }
  } watcher{form_.get(), &other, edit_.get()};
  edit_->onBrowse = EventLink::To<&FocusAtBrowse::doEvent>(&watcher, 0);
  ShowAndActivate();
  EditOf(*edit_)->setFocus();
  ASSERT_TRUE(WaitFor([&] { return EditOf(*edit_)->hasFocus(); }));

  // The click is delivered before this call returns, so the watcher has already run by the next
  // check.
  QTest::mouseClick(BrowseButtonOf(*edit_), Qt::LeftButton);

  EXPECT_FALSE(watcher.any_control_focused) << "the output fired while a control had the focus";
  QCoreApplication::processEvents();
  EXPECT_FALSE(EditOf(*edit_)->hasFocus());
  EXPECT_FALSE(WidgetOf(other)->hasFocus());
  QWidget* focused = QApplication::focusWidget();
  // The focus may rest on the form's window or nowhere, but on no control.
  EXPECT_TRUE(focused == nullptr || focused == WindowOf(*form_));

  // The value, as a recorder sees it.
  edit_->onBrowse = browsed_.Link();
  QTest::mouseClick(BrowseButtonOf(*edit_), Qt::LeftButton);
  ASSERT_EQ(browsed_.got.size(), 1u);
  const QToolButton* browse = BrowseButtonOf(*edit_);
  const QPoint corner = browse->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(browsed_.got[0].kind, kDataInteger);
  // The point is the button's lower left corner on the screen, packed with y in the upper half: a
  // top left corner at (400, 200) and a height of 20 give 220 * 65536 + 400 = 14418320.
  EXPECT_EQ(browsed_.got[0].idata, (corner.y() + browse->height()) * 65536 + corner.x());
  WindowOf(*form_)->hide();
}

using EditExThreadingTest = EditExTest;

// The keys of a combo box's list open the picker of a focused folder box;
// keys that mean something else do not.
TEST_F(EditExTest, AltDownAndF4OnTheFocusedBoxOpenItsPickerAndLeaveTheFocusThere) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool opens;
  };
  // The modifiers decide as much as the key does. The keypad flag is ignored, while Alt turns F4
  // from a picker key into one that must be left alone.
  const Case cases[] = {
      {"Alt+Down", Qt::Key_Down, Qt::AltModifier, true},
      {"F4", Qt::Key_F4, Qt::NoModifier, true},
      {"Alt+Down on the keypad", Qt::Key_Down, Qt::AltModifier | Qt::KeypadModifier, true},
      {"Down moves the caret", Qt::Key_Down, Qt::NoModifier, false},
      {"Alt+F4 closes windows", Qt::Key_F4, Qt::AltModifier, false},
      {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, false},
  };
  ShowAndActivate();
  QLineEdit* line = EditOf(*edit_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line->setFocus();
    ASSERT_TRUE(WaitFor([&] { return line->hasFocus(); }));
    // Emptied each round, so the count below belongs to this key alone.
    browsed_.got.clear();
    QTest::keyClick(line, c.key, c.modifiers);
    EXPECT_EQ(browsed_.got.size(), c.opens ? 1u : 0u);
    // Unlike a click on the button, the keys leave the focus in the box.
    EXPECT_TRUE(line->hasFocus());
  }
  // Without the browse button the same F4 that opened the picker above must fire nothing.
  edit_->SetBrowseButton(false);
  browsed_.got.clear();
  QTest::keyClick(line, Qt::Key_F4);
  EXPECT_TRUE(browsed_.got.empty()) << "no button, no picker";
  WindowOf(*form_)->hide();
}

TEST_F(EditExThreadingTest, FromAWorkerTheTextIsPulledThereAndShownOnTheWindowThread) {
  source_.answer = [] { return TData::String("/from/worker"); };
  std::promise<void> done;
  std::thread worker([&] {
    TData none;
    edit_->doText(none, 1);
    done.set_value();
  });
  // The window thread processes no events while it waits here, so doText has to finish on the
  // worker without needing it.
  const bool finished = done.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // Joined before the assertion, which returns from the test on failure: destroying a thread that
  // is still joinable would end the program.
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(source_.pulls, 1) << "pulled on the calling thread";
  // The text reaches the box through the window thread's event loop, which WaitFor keeps running.
  ASSERT_TRUE(WaitFor([&] { return edit_->EditText() == "/from/worker"; }));
}

}  // namespace
}  // namespace replivo
