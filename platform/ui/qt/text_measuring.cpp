#include "platform/ui/text_measuring.h"

#include <QGuiApplication>
#include <QLabel>

#include "platform/host/host.h"
#include "platform/ui/qt/font_text_measurer.h"
#include "platform/ui/qt/native_controls.h"
#include "platform/ui/qt/qt_host.h"

namespace replivo::ui {
namespace {

QLabel* QtLabelOf(const Label& label) { return static_cast<QLabel*>(qt::WidgetOf(label)); }

}  // namespace

void MeasureTextsInFontOf(Label* label) {
  QString description = QGuiApplication::font().toString();
  if (label != nullptr) {
    QLabel* widget = QtLabelOf(*label);
    // The label lays its lines out in the measuring font itself, so a
    // line's drawn width is its measured width, to the 1/64 pixel.
    const QFont measured = qt::FontTextMeasurer::MeasuringFont(widget->font().toString());
    widget->setFont(measured);
    description = measured.toString();
  }
  // Another host (a test's) measures as it likes.
  if (auto* host = dynamic_cast<qt::QtHost*>(&host::Current())) host->MeasureIn(description);
}

int LineWidth(const Label& label) {
  const QLabel* widget = QtLabelOf(label);
  int width = widget->contentsRect().width() - 2 * widget->margin();
  // QLabel's indent: with -1 it takes half an "x" when the label has a frame.
  int indent = widget->indent();
  if (indent < 0) indent = widget->frameWidth() > 0 ? widget->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  if ((widget->alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0) width -= indent;
  return width;
}

}  // namespace replivo::ui
