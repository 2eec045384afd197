// Message boxes.
#pragma once

#include <string_view>

namespace replivo::ui {

// A modal information box with no owner window, no icon and an OK button
// only; returns when it is dismissed. Texts are UTF-8, shown as plain text.
void ShowInformationBox(std::string_view text, std::string_view caption);

}  // namespace replivo::ui
