/*
 * Converts between byte strings and QString, as UTF-8 for window texts and in Qt's file name
 * encoding for paths.
 */
#include "platform/ui/qt/text_conversion.h"

#include <QByteArray>
#include <QFile>

namespace replivo::ui::qt {

QString ToQt(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text) { return text.toUtf8().toStdString(); }

QString PathToQt(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string PathFromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString DisplayText(std::string_view text) {
  QString shown = ToQt(text);
  // Only the pair is replaced, a lone "\n" or "\r" stays: "a\r\nb\n" becomes "a\nb\n".
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace replivo::ui::qt
