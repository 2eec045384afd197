#include "platform/elements/browse_ex.h"

#include <optional>

#include <QString>

#include "platform/elements/main_form.h"
#include "platform/ui/folder_dialog.h"
#include "platform/ui/text_conversion.h"

namespace replivo {

void THIBrowseEx::doBrowse(TData&, std::uint16_t) {
  ui::FolderDialog& dialog = dialog_ != nullptr ? *dialog_ : ui::CurrentFolderDialog();
  THIMainForm* main = THIMainForm::Main();
  const std::optional<QString> chosen =
      dialog.PickFolder(main != nullptr ? main->Window() : nullptr, ui::ToQt(title_), ui::PathToQt(start_dir_));
  if (!chosen.has_value()) {
    FireEmpty(onCancel);
    return;
  }
  const std::string path = ui::PathFromQt(*chosen);
  if (remember_) start_dir_ = path;
  FireString(onBrowse, path);
}

}  // namespace replivo
