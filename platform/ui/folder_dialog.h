// The folder picker, behind a seam so tests can stand in for the modal
// dialog.
//
// Window thread only: the dialog is modal and runs its own event loop.
#pragma once

#include <optional>

#include <QString>

class QWidget;

namespace replivo::ui {

class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  // Shows a modal folder picker owned by `owner`, titled `title`, opened in
  // `initial_folder` when that is an existing folder (elsewhere the system
  // chooses). Returns the confirmed folder's path: empty text for a location
  // that has no path in the file system. Returns nothing when the user
  // cancels or the dialog cannot be shown.
  virtual std::optional<QString> PickFolder(QWidget* owner, const QString& title,
                                            const QString& initial_folder) = 0;
};

// Qt's folder dialog (the platform's native one where Qt has it).
FolderDialog& QtFolderDialog();

// The picker in force: the installed one, or Qt's.
FolderDialog& CurrentFolderDialog();
// Installs `dialog` (nullptr restores Qt's). The caller keeps ownership.
void InstallFolderDialog(FolderDialog* dialog);

}  // namespace replivo::ui
