/*
 * Paints the picture with QPainter from back to front: handle, lens, glint.
 */
#include "platform/ui/qt/magnifier_image.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

namespace replivo::ui::qt {

QPixmap MagnifierImage() {
  QPixmap image(16, 16);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);

  // Handle first, so the rim covers its inner end.
  QPen handle(QColor(0x50, 0x3C, 0x28), 3.0, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(handle);
  painter.drawLine(QPointF(9.5, 9.5), QPointF(14.0, 14.0));

  // A circle of radius 4.5 around (6, 6); its rim crosses the diagonal near (9.2, 9.2), just over
  // the handle's start.
  const QRectF lens(1.5, 1.5, 9.0, 9.0);
  painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
  painter.setBrush(QColor(0xC8, 0xE6, 0xFA));
  painter.drawEllipse(lens);

  // A glint on the glass.
  painter.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1.2, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: here 100 to
  // 170 degrees, the upper left.
  painter.drawArc(QRectF(3.5, 3.5, 5.0, 5.0), 100 * 16, 70 * 16);
  return image;
}

}  // namespace replivo::ui::qt
