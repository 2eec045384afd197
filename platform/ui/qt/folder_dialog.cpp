#include "platform/ui/folder_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QUrl>

#include "platform/ui/qt/folder_places.h"
#include "platform/ui/qt/native_controls.h"
#include "platform/ui/qt/text_conversion.h"

namespace replivo::ui {
namespace {

class QtFolderDialog final : public FolderDialog {
 public:
  std::optional<std::string> PickFolder(Form* owner, const std::string& title,
                                        const std::string& initial_folder) override {
    QFileDialog dialog(owner != nullptr ? qt::WindowOf(*owner) : nullptr, qt::ToQt(title));
    // Qt's own dialog everywhere, whatever the desktop's platform theme: its
    // sidebar takes the mounted volumes, it makes new folders, and it is the
    // same dialog on every desktop and in the tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setSidebarUrls(qt::SidebarPlaces());
    dialog.setDirectory(qt::OpeningFolder(qt::PathToQt(initial_folder)));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QList<QUrl> chosen = dialog.selectedUrls();
    if (chosen.isEmpty()) return std::nullopt;
    // A location of a virtual file system (a network place, a phone) has no
    // local path: it is reported as empty text, as the scheme expects.
    return chosen.front().isLocalFile() ? qt::PathFromQt(QDir::toNativeSeparators(chosen.front().toLocalFile()))
                                        : std::string();
  }
};

}  // namespace

FolderDialog& NativeFolderDialog() {
  static QtFolderDialog dialog;
  return dialog;
}

}  // namespace replivo::ui
