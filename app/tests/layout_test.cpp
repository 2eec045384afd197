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

#include "app/tests/scheme_fixture.h"
#include "platform/ui/captioned_edit.h"
#include "platform/ui/centring.h"
#include "platform/ui/colours.h"
#include "platform/ui/scheme_font.h"

namespace replivo::testing {
namespace {

constexpr std::uint32_t kButtonFace = 0xFF00000Fu;
constexpr std::uint32_t kWindowBackground = 0xFF000005u;
constexpr std::uint32_t kButtonShadow = 0xFF000010u;

using LayoutTest = SchemeTest;

struct ControlRow {
  const char* name;
  QWidget* widget;
  QRect geometry;  // in the window's client area
  QString text;    // what the control shows
  // The colour setting and the palette role that shows it.
  QWidget* coloured;
  QPalette::ColorRole role;
  std::uint32_t colour;
  // The 3-D look: a sunken edge on the control (or its edit part).
  bool sunken;
};

QString ShownText(QWidget* widget) {
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) return memo->toPlainText();
  if (auto* box = dynamic_cast<ui::CaptionedEdit*>(widget)) return box->Caption()->text() + "|" + box->Edit()->text();
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) return bar->isTextVisible() ? bar->text() : QString();
  return QStringLiteral("?");
}

bool Sunken(QWidget* widget) {
  if (auto* box = dynamic_cast<ui::CaptionedEdit*>(widget)) return box->Edit()->hasFrame();
  if (auto* frame = qobject_cast<QFrame*>(widget)) {
    return frame->frameShape() != QFrame::NoFrame && frame->frameShadow() == QFrame::Sunken;
  }
  return false;
}

TEST_F(LayoutTest, EveryControlStandsWhereItBelongsWithItsTextColourAndLook) {
  TClassMainForm_5A05D00& s = Build();
  const QSize caption = s.ErrorCaption->Label()->fontMetrics().size(0, QStringLiteral("Error"));
  const std::vector<ControlRow> rows = {
      {"SourceEdit", s.SourceEdit->Widget(), {10, 5, 300, 34}, QStringLiteral("Источник:|"),
       s.SourceEdit->Edit(), QPalette::Base, kWindowBackground, true},
      {"DestEdit", s.DestEdit->Widget(), {10, 45, 300, 34}, QStringLiteral("Приёмник:|"),
       s.DestEdit->Edit(), QPalette::Base, kWindowBackground, true},
      {"TotalProgress", s.TotalProgress->Widget(), {10, 85, 300, 18}, QString(),
       s.TotalProgress->Widget(), QPalette::Window, kButtonFace, false},
      {"FileProgress", s.FileProgress->Widget(), {10, 110, 300, 18}, QString(),
       s.FileProgress->Widget(), QPalette::Window, kButtonFace, false},
      {"FileNamesLabel", s.FileNamesLabel->Widget(), {10, 135, 300, 30}, QString(),
       s.FileNamesLabel->Widget(), QPalette::Window, 0x00F0FBFFu, false},
      {"ErrorCaption", s.ErrorCaption->Widget(), {QPoint(10, 175), caption}, QStringLiteral("Error"),
       s.ErrorCaption->Widget(), QPalette::Window, kButtonFace, false},
      {"ErrorMemo", s.ErrorMemo->Widget(), {10, 190, 300, 100}, QString(),
       s.ErrorMemo->Edit(), QPalette::Base, kWindowBackground, true},
      {"CancelButton", s.CancelButton->Widget(), {10, 300, 70, 20}, QStringLiteral("Cancel"),
       s.CancelButton->Button(), QPalette::Button, kButtonFace, false},
      {"CopyButton", s.CopyButton->Widget(), {240, 300, 70, 20}, QStringLiteral("Copy"),
       s.CopyButton->Button(), QPalette::Button, kButtonFace, false},
  };
  const int pixels = ui::FontPixelHeight(8, ui::PrimaryScreenDpi());
  for (const ControlRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.widget->parentWidget(), s.MainForm->Window());
    EXPECT_EQ(row.widget->geometry(), row.geometry);
    EXPECT_EQ(ShownText(row.widget), row.text);
    EXPECT_EQ(row.coloured->palette().color(QPalette::Active, row.role), ui::DecodeColour(row.colour));
    EXPECT_EQ(Sunken(row.widget), row.sunken);
    // 8 points at the screen's dpi, regular, black, its own font.
    const QFont font = row.widget->font();
    EXPECT_EQ(font.pixelSize(), pixels);
    EXPECT_FALSE(font.bold() || font.italic() || font.underline() || font.strikeOut());
    EXPECT_EQ(row.widget->palette().color(QPalette::Active, QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_TRUE(row.widget->toolTip().isEmpty());
    EXPECT_TRUE(row.widget->isEnabled());
    EXPECT_EQ(row.widget->layout(), nullptr);
  }

  // The window's own colour is the button face, and the edit boxes' captions
  // take it.
  EXPECT_EQ(s.MainForm->Window()->palette().color(QPalette::Active, QPalette::Window),
            ui::DecodeColour(kButtonFace));
  EXPECT_EQ(s.SourceEdit->Box()->Caption()->palette().color(QPalette::Active, QPalette::Window),
            ui::DecodeColour(kButtonFace));
  for (THIProgressBar* bar : {s.TotalProgress.get(), s.FileProgress.get()}) {
    EXPECT_EQ(bar->Bar()->palette().color(QPalette::Active, QPalette::Highlight), ui::DecodeColour(kButtonShadow));
  }
}

TEST_F(LayoutTest, ControlKindsHaveTheSettingsTheSchemeGivesThem) {
  TClassMainForm_5A05D00& s = Build();

  for (THIEditEx* box : {s.SourceEdit.get(), s.DestEdit.get()}) {
    QLineEdit* edit = box->Edit();
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("   Выберите каталог"));
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(edit->maxLength(), std::numeric_limits<int>::max());
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // The browse button: inside the edit part's right end, never a tab stop,
    // an image and no text, and the text keeps clear of it.
    QToolButton* browse = box->BrowseButton();
    EXPECT_FALSE(browse->isHidden());
    EXPECT_EQ(browse->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(browse->text().isEmpty());
    EXPECT_FALSE(browse->icon().isNull());
    const int caption_height = box->Box()->Caption()->height();
    EXPECT_EQ(browse->width(), std::max(24, 34 - caption_height));
    EXPECT_EQ(edit->textMargins().right(), browse->width());
    EXPECT_EQ(browse->parentWidget(), edit);
    EXPECT_TRUE(edit->rect().contains(browse->geometry()));
    EXPECT_GT(browse->geometry().right(), edit->width() - 8);
    // The caption above, the edit part filling the rest of the 34 pixels.
    EXPECT_EQ(edit->geometry(), QRect(0, caption_height, 300, 34 - caption_height));
  }

  for (THIProgressBar* bar : {s.TotalProgress.get(), s.FileProgress.get()}) {
    EXPECT_EQ(bar->Bar()->orientation(), Qt::Horizontal);
    EXPECT_EQ(bar->Bar()->minimum(), 0);
    EXPECT_EQ(bar->Bar()->maximum(), 100);
    EXPECT_EQ(bar->Position(), 0);
  }

  for (THILabel* label : {s.FileNamesLabel.get(), s.ErrorCaption.get()}) {
    EXPECT_TRUE(label->Label()->wordWrap());
    EXPECT_EQ(label->Label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->Label()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_TRUE(label->Label()->autoFillBackground());
  }

  QPlainTextEdit* memo = s.ErrorMemo->Edit();
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_NE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_NE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(memo->toPlainText().isEmpty());

  for (THIButton* button : {s.CopyButton.get(), s.CancelButton.get()}) {
    EXPECT_FALSE(button->Button()->isDefault());
    EXPECT_FALSE(button->Button()->autoDefault());
    EXPECT_TRUE(button->Button()->icon().isNull());
  }

  EXPECT_TRUE(s.StatusLine->Text().empty());
  EXPECT_TRUE(s.StatusLine->Bar()->isSizeGripEnabled());
}

TEST_F(LayoutTest, TheWindowIsFixedCentredAndTallerByTheStatusBar) {
  TClassMainForm_5A05D00& s = Build();
  ui::FormWindow* window = s.MainForm->Window();
  EXPECT_FALSE(window->isVisible()) << "built hidden";

  StartMainForm();
  ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Replivo v1.0 test"));

  // Offscreen there is no frame: the client area takes the outer size, and
  // the status bar lies below it.
  const QMargins frame = window->windowHandle()->frameMargins();
  const int bar = s.StatusLine->Widget()->height();
  EXPECT_GT(bar, 0);
  EXPECT_EQ(window->ClientSize(),
            QSize(329 - frame.left() - frame.right(), 356 - frame.top() - frame.bottom()));
  EXPECT_EQ(window->frameGeometry().size(), QSize(329, 356 + bar));
  EXPECT_EQ(s.StatusLine->Widget()->geometry(), QRect(0, window->ClientSize().height(), window->width(), bar));

  // Fixed frame: minimise and close, no maximise, not resizable.
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->windowState(), Qt::WindowNoState);

  // Centred on the primary screen's full size, with the final height.
  EXPECT_EQ(window->frameGeometry().topLeft(),
            ui::CentredOrigin(ui::PrimaryScreenGeometry(), window->frameGeometry().size()));
}

TEST_F(LayoutTest, TheProgramIconIsOursInThreeSizes) {
  TClassMainForm_5A05D00& s = Build();
  const QIcon icon = s.MainForm->Window()->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QList<QSize> sizes = icon.availableSizes();
  for (int side : {48, 32, 16}) {
    EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    EXPECT_EQ(image.size(), QSize(side, side));
    EXPECT_TRUE(image.hasAlphaChannel());
    // Drawn, not blank: an opaque middle, a see-through corner.
    EXPECT_EQ(qAlpha(image.pixel(side / 2, side / 2)), 255) << side;
    EXPECT_EQ(qAlpha(image.pixel(0, side - 1)), 0) << side;
  }
  EXPECT_EQ(QApplication::windowIcon().availableSizes().size(), sizes.size());
}

TEST_F(LayoutTest, TabRunsThroughTheFocusableControlsInCreationOrderAndWraps) {
  TClassMainForm_5A05D00& s = BuildAndStart();
  ui::FormWindow* window = s.MainForm->Window();
  ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  const std::vector<QWidget*> order = {s.CopyButton->Button(), s.SourceEdit->Edit(), s.DestEdit->Edit(),
                                       s.CancelButton->Button(), s.ErrorMemo->Edit()};
  order.front()->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == order.front(); }));
  for (std::size_t i = 1; i <= order.size(); ++i) {
    QWidget* expected = order[i % order.size()];
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected) << "Tab number " << i;
  }
  for (std::size_t i = order.size(); i-- > 0;) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "Shift+Tab to " << i;
  }
}

TEST_F(LayoutTest, ControlsAreMadeInDeclaredOrderAndDestroyedInReverse) {
  TClassMainForm_5A05D00& s = Build();
  const std::vector<std::pair<QString, QWidget*>> created = {
      {"CopyButton", s.CopyButton->Widget()},         {"TotalProgress", s.TotalProgress->Widget()},
      {"SourceEdit", s.SourceEdit->Widget()},         {"DestEdit", s.DestEdit->Widget()},
      {"CancelButton", s.CancelButton->Widget()},     {"FileProgress", s.FileProgress->Widget()},
      {"FileNamesLabel", s.FileNamesLabel->Widget()}, {"ErrorMemo", s.ErrorMemo->Widget()},
      {"ErrorCaption", s.ErrorCaption->Widget()},     {"StatusLine", s.StatusLine->Widget()},
  };
  // The window keeps its children in the order they joined it.
  std::vector<QString> children;
  for (QObject* child : s.MainForm->Window()->children()) {
    for (const auto& [name, widget] : created) {
      if (child == widget) children.push_back(name);
    }
  }
  std::vector<QString> expected_children;
  for (const auto& entry : created) expected_children.push_back(entry.first);
  EXPECT_EQ(children, expected_children);

  std::vector<QString> destroyed;
  for (const auto& [name, widget] : created) {
    QObject::connect(widget, &QObject::destroyed, [&destroyed, name = name] { destroyed.push_back(name); });
  }
  QObject::connect(s.MainForm->Window(), &QObject::destroyed, [&destroyed] { destroyed.push_back("MainForm"); });
  EXPECT_EQ(TClassMainForm_5A05D00::Current(), &s);
  Destroy();
  EXPECT_EQ(TClassMainForm_5A05D00::Current(), nullptr);

  std::vector<QString> expected(expected_children.rbegin(), expected_children.rend());
  expected.push_back("MainForm");
  EXPECT_EQ(destroyed, expected);
}

}  // namespace
}  // namespace replivo::testing
