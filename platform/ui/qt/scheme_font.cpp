/*
 * Builds regular-weight Qt fonts sized in pixels and gives a widget its font and text colour. Both
 * SchemeFont overloads end in FontFor, the one without arguments after asking the primary screen
 * for its dpi.
 */
#include "platform/ui/qt/scheme_font.h"

#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace replivo::ui {

int PrimaryScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen there is no dpi to read, and 96 stands in so that the font still gets a size.
  if (screen == nullptr) return 96;
  return static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
}

namespace qt {
namespace {

QString FamilyOrFallback(const QString& wanted) {
  if (QFontDatabase::hasFamily(wanted)) return wanted;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

}  // namespace

QFont FontFor(const QString& family, int points, int dpi) {
  QFont font(FamilyOrFallback(family));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(FontPixelHeight(points, dpi));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setStrikeOut(false);
  return font;
}

QFont SchemeFont(int dpi) { return FontFor(QString::fromUtf8(kSchemeFontFamily), kSchemeFontPoints, dpi); }

QFont SchemeFont() { return SchemeFont(PrimaryScreenDpi()); }

void ApplyFont(QWidget* widget, const QFont& font, const QColor& colour) {
  widget->setFont(font);
  QPalette palette = widget->palette();
  // The Disabled group keeps its colours, so a disabled widget does not take on `colour`.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(group, role, colour);
    }
  }
  widget->setPalette(palette);
}

}  // namespace qt
}  // namespace replivo::ui
