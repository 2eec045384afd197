// THIBrowseEx: the folder picker.
//
// doBrowse (window thread) shows a modal folder dialog owned by the
// program's main window (the first THIMainForm alive), titled Title and
// opened at the initial folder: the StartDirLink data input's answer by the
// text rule, with StartDir as its fallback (the dialog itself decides where
// a folder that is empty or missing leaves it, folder_dialog.h). A confirmed
// folder fires onBrowse with its path as a string (empty text for a location
// with no file-system path) and, with Remember on, becomes StartDir for the
// next time. A cancelled dialog, or one that cannot be shown, fires onCancel
// with an empty value.
//
// The dialog is reached through a seam (platform/ui/folder_dialog.h): the
// element's own one when set, else the one installed process-wide, else
// the window layer's native one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/links/data.h"

namespace replivo {

namespace ui {
class FolderDialog;
}

class THIBrowseEx {
 public:
  THIBrowseEx() = default;

  THIBrowseEx(const THIBrowseEx&) = delete;
  THIBrowseEx& operator=(const THIBrowseEx&) = delete;

  // Settings.
  void SetTitle(const std::string& title) { title_ = title; }
  void SetStartDir(const std::string& folder) { start_dir_ = folder; }
  void SetRemember(bool on) { remember_ = on; }
  // The dialog to use; nullptr for the process-wide one. Not owned.
  void SetDialog(ui::FolderDialog* dialog) { dialog_ = dialog; }

  const std::string& Title() const { return title_; }
  const std::string& StartDir() const { return start_dir_; }
  bool Remember() const { return remember_; }

  // Browse input: value not used.
  void doBrowse(TData& data, std::uint16_t index);
  // Initial-folder data input, pulled by doBrowse. Unbound: StartDir.
  EventLink StartDirLink;

  // Chosen-folder output: the path as a string.
  EventLink onBrowse;
  // Cancel output: empty.
  EventLink onCancel;

 private:
  std::string title_;
  std::string start_dir_;
  bool remember_ = false;
  ui::FolderDialog* dialog_ = nullptr;
};

}  // namespace replivo
