/*
 * Holds the one replaceable pointer to the folder picker in force, falling back to the native
 * picker while null.
 */
#include "platform/ui/folder_dialog.h"

namespace replivo::ui {
namespace {

FolderDialog* installed = nullptr;  // window thread only

}  // namespace

FolderDialog& CurrentFolderDialog() { return installed != nullptr ? *installed : NativeFolderDialog(); }

void InstallFolderDialog(FolderDialog* dialog) { installed = dialog; }

}  // namespace replivo::ui
