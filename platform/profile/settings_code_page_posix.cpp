#include "platform/profile/code_page.h"

namespace replivo::profile {

// File names and texts are UTF-8 here, and so are the settings files.
const CodePage& SettingsCodePage() { return Utf8CodePage(); }

}  // namespace replivo::profile
