// TClassMainForm_5A05D00 (unit hiMainForm_5A05D00): the scheme of the main
// window. It creates the window, its controls, the update element and the
// non-visual elements, gives them their settings and joins them by the link
// table (main_form_scheme.cpp).
//
// Building: the elements are created in the order of the fields below, each
// given its settings as it is created; then every link is bound. Build with
// the link switch off (platform/links/data.h), so that nothing fires or
// pulls while the scheme is incomplete. Starting the window (the switch on,
// the start actions run) is the entry's business (entry.h).
//
// Teardown: the worker is brought to an end first, then the elements are
// destroyed in the reverse of their creation order. See the destructor.
//
// Threads: build and destroy on the window thread. The worker thread of
// `Worker` runs a whole update through the links; everything it reaches is
// safe to call from it (the controls queue their changes for the window
// thread without waiting for it).
#pragma once

#include <functional>
#include <memory>

#include "element/replivo_element.h"
#include "platform/elements/browse_ex.h"
#include "platform/elements/button.h"
#include "platform/elements/edit_ex.h"
#include "platform/elements/format_str.h"
#include "platform/elements/global_var.h"
#include "platform/elements/gvar_container.h"
#include "platform/elements/hub.h"
#include "platform/elements/label.h"
#include "platform/elements/main_form.h"
#include "platform/elements/memo.h"
#include "platform/elements/progress_bar.h"
#include "platform/elements/status_bar.h"
#include "platform/elements/thread.h"

namespace replivo {

// The element of unit hiStyleXP: it holds nothing and is linked to nothing.
// The program's visual style comes from the platform; the element only keeps
// its place in the creation order.
struct THIStyleXP {};

class TClassMainForm_5A05D00 {
 public:
  TClassMainForm_5A05D00();
  ~TClassMainForm_5A05D00();

  TClassMainForm_5A05D00(const TClassMainForm_5A05D00&) = delete;
  TClassMainForm_5A05D00& operator=(const TClassMainForm_5A05D00&) = delete;

  // The scheme that exists now (set first thing in the constructor, cleared
  // last thing in the destructor); nullptr when there is none.
  static TClassMainForm_5A05D00* Current();

  // The elements, in creation order.
  std::unique_ptr<THIMainForm> MainForm;
  std::unique_ptr<THIButton> CopyButton;
  std::unique_ptr<THIStyleXP> VisualStyles;
  std::unique_ptr<THIProgressBar> TotalProgress;
  std::unique_ptr<THIReplivo> Updater;
  std::unique_ptr<THIEditEx> SourceEdit;
  std::unique_ptr<THIEditEx> DestEdit;
  std::unique_ptr<THIButton> CancelButton;
  std::unique_ptr<THIProgressBar> FileProgress;
  std::unique_ptr<THILabel> FileNamesLabel;
  std::unique_ptr<THIMemo> ErrorMemo;
  std::unique_ptr<THILabel> ErrorCaption;
  std::unique_ptr<THIBrowseEx> SourceBrowser;
  std::unique_ptr<THIBrowseEx> DestBrowser;
  std::unique_ptr<THIHub> RunHub;
  std::unique_ptr<THIThread> Worker;
  std::unique_ptr<THIGlobalVar> SourceVar;
  std::unique_ptr<THIGlobalVar> DestVar;
  std::unique_ptr<THIGVarContainer> SettingsStore;
  std::unique_ptr<THIHub> StartupHub;
  std::unique_ptr<THIGlobalVar> CloseSetter;
  std::unique_ptr<THIGlobalVar> CloseReader;
  std::unique_ptr<THIFormatStr> CountsFormat;
  std::unique_ptr<THIStatusBar> StatusLine;
  // "Cancel" goes to the worker first, so that a run still in its delay is
  // called off there, then to the update element.
  std::unique_ptr<THIHub> CancelHub;
  // What a folder box shows is the folder used and saved, picked or typed:
  // "Copy" and the accepted close first send each box's text into its
  // variable (through SourceShown and DestShown, two more elements of
  // "sourse" and "dest" that are only written), then start the worker or
  // save the settings.
  std::unique_ptr<THIHub> CopyHub;
  std::unique_ptr<THIHub> CloseHub;
  std::unique_ptr<THIGlobalVar> SourceShown;
  std::unique_ptr<THIGlobalVar> DestShown;

  // For tests: called by the teardown once the worker has been told to end
  // and before it is waited for, so that a test can release a disk it holds
  // up at exactly that moment.
  std::function<void()> on_worker_told_to_end;

 private:
  void BindLinks();
  void EndWorker();
};

}  // namespace replivo
