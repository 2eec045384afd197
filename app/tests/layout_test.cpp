// The main window as the scheme builds it: every control's place, text and
// settings, the window's size, frame, icon and placement, tab order.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

#include "app/tests/layout_table.h"
#include "app/tests/scheme_fixture.h"
#include "platform/ui/qt/captioned_edit.h"
#include "platform/ui/centring.h"
#include "platform/ui/qt/colours.h"
#include "platform/ui/qt/scheme_font.h"

namespace replivo::testing {
namespace {

using LayoutTest = SchemeTest;

// A row of the layout table (layout_table.h) with the Qt widgets that show
// it: the control's widget, and the widget and palette role that show its
// colour.
struct ControlRow {
  // Ties the widgets to their row of the table: TableRow looks the name up, and each failure
  // message carries it.
  const char* name;
  // The control's outer widget, whose place, parent, text, edge and font are checked; for an edit
  // box that is caption and edit part together.
  QWidget* widget;
  // Differs from the outer widget where an inner part carries the colour, as the edit part of a
  // captioned box does.
  QWidget* coloured;
  QPalette::ColorRole role;
};

// Compares contents, not pointers, by way of std::string. An unknown name is recorded as a
// failure, but ADD_FAILURE does not stop the test and a reference must be returned, so the caller
// goes on with the first row; mismatches reported after that failure mean nothing.
const LayoutRow& TableRow(const char* name) {
  for (const LayoutRow& row : kMainWindowLayout) {
    if (std::string(row.name) == name) return row;
  }
  ADD_FAILURE() << name << " is not in the table";
  return kMainWindowLayout[0];
}

// Gives the text in the form the table uses, so an edit box with an empty edit part yields
// "Источник:|". A progress bar counts as empty unless its text is displayed. An unknown kind of
// widget yields "?", which no table row holds, so it fails the comparison.
QString ShownText(QWidget* widget) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
  if (auto* box = dynamic_cast<ui::qt::CaptionedEdit*>(widget)) return box->Caption()->text() + "|" + box->Edit()->text();
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) return bar->isTextVisible() ? bar->text() : QString();
  return QStringLiteral("?");
}

// A QLineEdit is not a QFrame, so the captioned box is asked first, through its edit part. For a
// QFrame both shape and shadow count, since a frame without a shape draws no edge whatever its
// shadow. Push buttons and progress bars are neither and give false.
bool Sunken(QWidget* widget) {
  if (auto* box = dynamic_cast<ui::qt::CaptionedEdit*>(widget)) return box->Edit()->hasFrame();
  if (auto* frame = qobject_cast<QFrame*>(widget)) {
    return frame->frameShape() != QFrame::NoFrame && frame->frameShadow() == QFrame::Sunken;
  }
  return false;
}

TEST_F(LayoutTest, EveryControlStandsWhereItBelongsWithItsTextColourAndLook) {
  TClassMainForm_5A05D00& s = Build();
  // The size of the one label whose table width is 0, measured in its own font because the result
  // depends on the machine's fonts.
  const QSize caption = LabelOf(*s.ErrorCaption)->fontMetrics().size(0, QStringLiteral("Error"));
  const std::vector<ControlRow> rows = {
      {"SourceEdit", WidgetOf(*s.SourceEdit), EditOf(*s.SourceEdit), QPalette::Base},
      {"DestEdit", WidgetOf(*s.DestEdit), EditOf(*s.DestEdit), QPalette::Base},
      {"TotalProgress", WidgetOf(*s.TotalProgress), WidgetOf(*s.TotalProgress), QPalette::Window},
      {"FileProgress", WidgetOf(*s.FileProgress), WidgetOf(*s.FileProgress), QPalette::Window},
      {"FileNamesLabel", WidgetOf(*s.FileNamesLabel), WidgetOf(*s.FileNamesLabel), QPalette::Window},
      {"ErrorCaption", WidgetOf(*s.ErrorCaption), WidgetOf(*s.ErrorCaption), QPalette::Window},
      {"ErrorMemo", WidgetOf(*s.ErrorMemo), EditOf(*s.ErrorMemo), QPalette::Base},
      {"CancelButton", WidgetOf(*s.CancelButton), ButtonOf(*s.CancelButton), QPalette::Button},
      {"CopyButton", WidgetOf(*s.CopyButton), ButtonOf(*s.CopyButton), QPalette::Button},
  };
  // A control added to the table but not to the rows above would otherwise go unchecked.
  ASSERT_EQ(rows.size(), std::size(kMainWindowLayout));
  const int pixels = ui::FontPixelHeight(8, ui::PrimaryScreenDpi());
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    const LayoutRow& expected = TableRow(row.name);
    // SourceEdit gives the rectangle 10, 5, 300, 34; ErrorCaption keeps its corner 10, 175 and
    // takes the measured text size.
    const QRect geometry = expected.width == 0 ? QRect(QPoint(expected.left, expected.top), caption)
                                               : QRect(expected.left, expected.top, expected.width, expected.height);
    // QWidget::geometry() is relative to the parent, so the comparison with the table's client
    // coordinates holds only for direct children of the window.
    EXPECT_EQ(row.widget->parentWidget(), WindowOf(*s.MainForm));
    EXPECT_EQ(row.widget->geometry(), geometry);
    EXPECT_EQ(ShownText(row.widget), QString::fromUtf8(expected.text));
    // A palette keeps separate colours for active, inactive and disabled widgets; naming the group
    // keeps the result independent of whether the window is active.
    EXPECT_EQ(row.coloured->palette().color(QPalette::Active, row.role), ui::qt::DecodeColour(expected.colour));
    EXPECT_EQ(Sunken(row.widget), expected.sunken);
    // 8 points at the screen's dpi, regular, black, its own font.
    const QFont font = row.widget->font();
    EXPECT_EQ(font.pixelSize(), pixels);
    EXPECT_FALSE(font.bold() || font.italic() || font.underline() || font.strikeOut());
    EXPECT_EQ(row.widget->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_TRUE(row.widget->toolTip().isEmpty());
    EXPECT_TRUE(row.widget->isEnabled());
    // A Qt layout would move and resize the widget's children by its own rules, against the fixed
    // places the scheme gives.
    EXPECT_EQ(row.widget->layout(), nullptr);
  }

  // The window's own colour is the button face, and the edit boxes' captions
  // take it.
  EXPECT_EQ(WindowOf(*s.MainForm)->palette().color(QPalette::Active, QPalette::Window),
            ui::qt::DecodeColour(kButtonFace));
  EXPECT_EQ(BoxOf(*s.SourceEdit)->Caption()->palette().color(QPalette::Active, QPalette::Window),
            ui::qt::DecodeColour(kButtonFace));
  for (THIProgressBar* bar : {s.TotalProgress.get(), s.FileProgress.get()}) {
    EXPECT_EQ(BarOf(*bar)->palette().color(QPalette::Active, QPalette::Highlight), ui::qt::DecodeColour(kButtonShadow));
  }
}

TEST_F(LayoutTest, ControlKindsHaveTheSettingsTheSchemeGivesThem) {
  TClassMainForm_5A05D00& s = Build();

  for (THIEditEx* box : {s.SourceEdit.get(), s.DestEdit.get()}) {
    QLineEdit* edit = EditOf(*box);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("   Выберите каталог"));
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    // A QLineEdit stops at 32767 characters by default; the largest int lifts that limit.
    EXPECT_EQ(edit->maxLength(), std::numeric_limits<int>::max());
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The browse button: inside the edit part's right end, never a tab stop,
    // an image and no text, and the text keeps clear of it.
    QToolButton* browse = BrowseButtonOf(*box);
    // The window is not shown yet, so isVisible() would be false for every child; isHidden() tells
    // only whether the button itself was hidden.
    EXPECT_FALSE(browse->isHidden());
    EXPECT_EQ(browse->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(browse->text().isEmpty());
    EXPECT_FALSE(browse->icon().isNull());
    const int caption_height = BoxOf(*box)->Caption()->height();
    // The button is as wide as the edit part is high, but at least 24. A caption of 13 pixels
    // leaves 21, so the width is 24; only a caption under 10 pixels makes it wider.
    EXPECT_EQ(browse->width(), std::max(24, 34 - caption_height));
    EXPECT_EQ(edit->textMargins().right(), browse->width());
    EXPECT_EQ(browse->parentWidget(), edit);
    EXPECT_TRUE(edit->rect().contains(browse->geometry()));
    // With an edit part 300 wide the button's last pixel must lie at 293 or beyond, which leaves a
    // gap of at most 6 pixels at the right end.
    EXPECT_GT(browse->geometry().right(), edit->width() - 8);
    // The caption above, the edit part filling the rest of the 34 pixels.
    EXPECT_EQ(edit->geometry(), QRect(0, caption_height, 300, 34 - caption_height));
  }

  for (THIProgressBar* bar : {s.TotalProgress.get(), s.FileProgress.get()}) {
    EXPECT_EQ(BarOf(*bar)->orientation(), Qt::Horizontal);
    EXPECT_EQ(BarOf(*bar)->minimum(), 0);
    EXPECT_EQ(BarOf(*bar)->maximum(), 100);
    EXPECT_EQ(bar->Position(), 0);
  }

  for (THILabel* label : {s.FileNamesLabel.get(), s.ErrorCaption.get()}) {
    EXPECT_TRUE(LabelOf(*label)->wordWrap());
    // Left to detect the format itself, a QLabel could take a text with tags in it for rich text
    // and not show it literally.
    EXPECT_EQ(LabelOf(*label)->textFormat(), Qt::PlainText);
    EXPECT_EQ(LabelOf(*label)->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // A child widget does not paint its palette's background unless this is set, so the label's
    // colour would not show.
    EXPECT_TRUE(LabelOf(*label)->autoFillBackground());
  }

  QPlainTextEdit* memo = EditOf(*s.ErrorMemo);
  EXPECT_FALSE(memo->isReadOnly());
  // Either other policy passes: a scroll bar shown when needed or one shown all the time.
  EXPECT_NE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_NE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(memo->toPlainText().isEmpty());

  for (THIButton* button : {s.CopyButton.get(), s.CancelButton.get()}) {
    EXPECT_FALSE(ButtonOf(*button)->isDefault());
    EXPECT_FALSE(ButtonOf(*button)->autoDefault());
    EXPECT_TRUE(ButtonOf(*button)->icon().isNull());
  }

  EXPECT_TRUE(s.StatusLine->Text().empty());
  EXPECT_TRUE(BarOf(*s.StatusLine)->isSizeGripEnabled());
}

TEST_F(LayoutTest, TheWindowIsFixedCentredAndTallerByTheStatusBar) {
  TClassMainForm_5A05D00& s = Build();
  ui::qt::FormWindow* window = WindowOf(*s.MainForm);
  EXPECT_FALSE(window->isVisible()) << "built hidden";

  StartMainForm();
  ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8(kMainWindowCaption));

  // Offscreen there is no frame: the client area takes the outer size, and
  // the status bar lies below it.
  const QMargins frame = window->windowHandle()->frameMargins();
  const int bar = WidgetOf(*s.StatusLine)->height();
  EXPECT_GT(bar, 0);
  // The client size leaves the status bar out. Without a frame and with a bar 20 high, the client
  // area is 329 by 356, the whole window 329 by 376, and the bar starts at y = 356.
  EXPECT_EQ(window->ClientSize(),
            QSize(kMainWindowWidth - frame.left() - frame.right(), kMainWindowHeight - frame.top() - frame.bottom()));
  EXPECT_EQ(window->frameGeometry().size(), QSize(kMainWindowWidth, kMainWindowHeight + bar));
  EXPECT_EQ(WidgetOf(*s.StatusLine)->geometry(), QRect(0, window->ClientSize().height(), window->width(), bar));

  // Fixed frame: minimise and close, no maximise, not resizable.
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // Equal limits are what stops the user from resizing the window; the flags alone would not.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->windowState(), Qt::WindowNoState);

  // Centred on the primary screen's full size, with the final height.
  const QSize outer = window->frameGeometry().size();
  const ui::Point origin = ui::CentredOrigin(ui::PrimaryScreenGeometry(), ui::Size{outer.width(), outer.height()});
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(origin.x, origin.y));
}

TEST_F(LayoutTest, TheProgramIconIsOursInThreeSizes) {
  TClassMainForm_5A05D00& s = Build();
  const QIcon icon = WindowOf(*s.MainForm)->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  for (int side : {48, 32, 16}) {
    // QIcon::pixmap() can scale a larger picture down, so the image size below does not prove that
    // this size was supplied; the list of sizes does.
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    EXPECT_EQ(image.size(), QSize(side, side));
    EXPECT_TRUE(image.hasAlphaChannel());
    // Drawn, not blank: an opaque middle, a see-through corner.
    EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 255) << side;
    // Image rows count downwards, so this is the bottom left pixel, (0, 15) in the smallest icon.
    EXPECT_EQ(qAlpha(image.pixel(0, side - 1)), 0) << side;
  }
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), sizes.size());
}

TEST_F(LayoutTest, TabRunsThroughTheFocusableControlsInCreationOrderAndWraps) {
  TClassMainForm_5A05D00& s = BuildAndStart();
  ui::qt::FormWindow* window = WindowOf(*s.MainForm);
  ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
  // Without an active window QApplication::focusWidget() is null, and the key clicks below would
  // have no target.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  const std::vector<QWidget*> order = {ButtonOf(*s.CopyButton), EditOf(*s.SourceEdit), EditOf(*s.DestEdit),
                                       ButtonOf(*s.CancelButton), EditOf(*s.ErrorMemo)};
  order.front()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == order.front(); }));
  // Starts at 1 because the focus is already on the first control. The fifth Tab gives 5 % 5 = 0,
  // back to the Copy button; for that the memo must pass Tab on, where a QPlainTextEdit by default
  // inserts a tab character.
  for (std::size_t i = 1; i <= order.size(); ++i) {
    QWidget* expected = order[i % order.size()];
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << "Tab number " << i;
  }
  // The focus is on the Copy button again, so the first step back wraps to index 4, the memo, and
  // the last returns to 0. The test comes before the decrement, so the unsigned index never goes
  // below 0 inside the loop.
  for (std::size_t i = order.size(); i-- > 0;) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "Shift+Tab to " << i;
  }
}

TEST_F(LayoutTest, ControlsAreMadeInDeclaredOrderAndDestroyedInReverse) {
  TClassMainForm_5A05D00& s = Build();
  const std::vector<std::pair<QString, QWidget*>> created = {
      {"CopyButton", WidgetOf(*s.CopyButton)},         {"TotalProgress", WidgetOf(*s.TotalProgress)},
      {"SourceEdit", WidgetOf(*s.SourceEdit)},         {"DestEdit", WidgetOf(*s.DestEdit)},
      {"CancelButton", WidgetOf(*s.CancelButton)},     {"FileProgress", WidgetOf(*s.FileProgress)},
      {"FileNamesLabel", WidgetOf(*s.FileNamesLabel)}, {"ErrorMemo", WidgetOf(*s.ErrorMemo)},
      {"ErrorCaption", WidgetOf(*s.ErrorCaption)},     {"StatusLine", WidgetOf(*s.StatusLine)},
  };
  // The window keeps its children in the order they joined it.
  std::vector<QString> children;
  // Children that are not in the list are passed over, so only the relative order of the named
  // controls counts.
  for (QObject* child : WindowOf(*s.MainForm)->children()) {
    for (const auto& [name, widget] : created) {
      if (child == widget) children.push_back(name);
    }
  }
  std::vector<QString> expected_children;
  for (const auto& entry : created) expected_children.push_back(entry.first);
  EXPECT_EQ(children, expected_children);

  std::vector<QString> destroyed;
  // The handlers record names, as the widget is already partly destroyed when the signal comes.
  // They hold a reference to the local vector, so the widgets must be gone before this test
  // returns.
  for (const auto& [name, widget] : created) {
    QObject::connect(widget, &QObject::destroyed, [&destroyed, name = name] { destroyed.push_back(name); });
  }
  QObject::connect(WindowOf(*s.MainForm), &QObject::destroyed, [&destroyed] { destroyed.push_back("MainForm"); });
  EXPECT_EQ(TClassMainForm_5A05D00::Current(), &s);
  // The reference to the scheme must not be used after this call.
  Destroy();
  EXPECT_EQ(TClassMainForm_5A05D00::Current(), nullptr);

  // Left to delete its children itself, the window would do so in creation order; the reverse
  // order shows that each control goes before the window does, which therefore comes last.
  std::vector<QString> expected(expected_children.rbegin(), expected_children.rend());
  expected.push_back("MainForm");
  EXPECT_EQ(destroyed, expected);
}

}  // namespace
}  // namespace replivo::testing
