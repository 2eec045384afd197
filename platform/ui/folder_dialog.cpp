#include "platform/ui/folder_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace replivo::ui {
namespace {

class QtFolderDialogImpl final : public FolderDialog {
 public:
  std::optional<QString> PickFolder(QWidget* owner, const QString& title,
                                    const QString& initial_folder) override {
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (!initial_folder.isEmpty() && QDir(initial_folder).exists()) {
      dialog.setDirectory(initial_folder);
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty()) return std::nullopt;
    // A location of a virtual file system (a network place, a phone) has no
    // local path: it is reported as empty text, as the scheme expects.
    return chosen.front().isLocalFile() ? QDir::toNativeSeparators(chosen.front().toLocalFile())
                                        : QString();
  }
};

FolderDialog* installed = nullptr;  // window thread only

}  // namespace

FolderDialog& QtFolderDialog() {
  static QtFolderDialogImpl dialog;
  return dialog;
}

FolderDialog& CurrentFolderDialog() { return installed != nullptr ? *installed : QtFolderDialog(); }

void InstallFolderDialog(FolderDialog* dialog) { installed = dialog; }

}  // namespace replivo::ui
