// The folder picker, behind a seam so tests can stand in for the modal
// dialog.
//
// Window thread only: the dialog is modal and runs its own event loop.
#pragma once

#include <optional>
#include <string>

namespace replivo::ui {

class Form;

class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  // Shows a modal folder picker owned by `owner` (none when nullptr), titled
  // `title` (UTF-8) and nothing else, opened in `initial_folder` when that is
  // an existing folder, else in the nearest existing folder above it. With
  // no such folder (or an empty one) Qt's dialog opens in the home folder,
  // the system's dialog on Windows where the system chooses. Both can make
  // a new folder; Qt's lists the mounted volumes in its sidebar
  // (qt/folder_places.h). Returns the confirmed folder's
  // path (file-system bytes, the platform's separators): empty text for a
  // location that has no path in the file system. Returns nothing when the
  // user cancels or the dialog cannot be shown.
  virtual std::optional<std::string> PickFolder(Form* owner, const std::string& title,
                                                const std::string& initial_folder) = 0;
};

// The backend's folder dialog (the platform's native one where it has one).
FolderDialog& NativeFolderDialog();

// The picker in force: the installed one, or the native one.
FolderDialog& CurrentFolderDialog();
// Installs `dialog` (nullptr restores the native one). The caller keeps
// ownership.
void InstallFolderDialog(FolderDialog* dialog);

}  // namespace replivo::ui
