/*
 * Converts both texts to UTF-16 and shows them in an ownerless system box with one OK button,
 * returning once it is closed.
 */
#include "platform/ui/message_box.h"

#include <string>

#include "platform/ui/win32/text_win32.h"
#include "platform/ui/win32/windows_api.h"

namespace replivo::ui {

void ShowInformationBox(std::string_view text, std::string_view caption) {
  const std::wstring wide_text = win32::Wide(text);
  const std::wstring wide_caption = win32::Wide(caption);
  ::MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), MB_OK);
}

}  // namespace replivo::ui
