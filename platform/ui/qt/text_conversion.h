// Conversions at the Qt boundary. Our strings are bytes: window texts are
// UTF-8, paths are the file system's own bytes. Convert only here.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace replivo::ui::qt {

// Window texts (captions, labels, error lines): UTF-8.
QString ToQt(std::string_view text);
std::string FromQt(const QString& text);

// Paths: the file system's encoding, so that every byte of a name survives
// the trip through a widget and back.
QString PathToQt(const std::string& path);
std::string PathFromQt(const QString& path);

// A text as a label or a status bar shows it: UTF-8, and each "\r\n" (the
// line break of our texts) as the one line break Qt understands, "\n".
QString DisplayText(std::string_view text);

}  // namespace replivo::ui::qt
