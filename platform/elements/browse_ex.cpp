/*
 * Lets the user pick a folder, then fires onBrowse with the choice, or onCancel if there is none,
 * which leaves start_dir_ unchanged.
 */
#include "platform/elements/browse_ex.h"

#include <optional>

#include "platform/elements/main_form.h"
#include "platform/ui/folder_dialog.h"

namespace replivo {

void THIBrowseEx::doBrowse(TData&, std::uint16_t) {
  ui::FolderDialog& dialog = dialog_ != nullptr ? *dialog_ : ui::CurrentFolderDialog();
  THIMainForm* main = THIMainForm::Main();
  TData no_start;
  const std::string initial = ReadText(StartDirLink, start_dir_, no_start);
  const std::optional<std::string> chosen =
      dialog.PickFolder(main != nullptr ? main->Window() : nullptr, title_, initial);
  if (!chosen.has_value()) {
    FireEmpty(onCancel);
    return;
  }
  // Stored before the event fires, so an onBrowse handler already finds the new folder here.
  if (remember_) start_dir_ = *chosen;
  FireString(onBrowse, *chosen);
}

}  // namespace replivo
