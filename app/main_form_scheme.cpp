#include "app/main_form_scheme.h"

#include <cstdint>

#include "platform/ui/image.h"
#include "platform/ui/text_measuring.h"

namespace replivo {
namespace {

TClassMainForm_5A05D00* current_scheme = nullptr;

// Colour values of the scheme: a set top byte names a system colour by its
// index; anything else is 0x00BBGGRR.
constexpr std::uint32_t kButtonFace = 0xFF00000Fu;
constexpr std::uint32_t kWindowBackground = 0xFF000005u;
constexpr std::uint32_t kButtonShadow = 0xFF000010u;
constexpr std::uint32_t kCream = 0x00F0FBFFu;  // RGB #FFFBF0
constexpr std::uint32_t kBlack = 0x00000000u;

constexpr const char* kFontFamily = "MS Sans Serif";
constexpr int kFontPoints = 8;

// The program's icon, the group "ASMA" of the resources.
ui::Image ProgramIcon() { return ui::Image::FromResources("ASMA"); }

// The settings every visual control of the window shares.
void Place(THIControl& control, int left, int top, int width, int height, std::uint32_t colour,
           bool ctl3d) {
  control.SetBounds(left, top, width, height);
  control.SetColor(colour);
  control.SetFont(kFontFamily, kFontPoints, kBlack);
  control.SetCtl3D(ctl3d);
}

void SetUpButton(THIButton& button, int left, const char* caption) {
  Place(button, left, 300, 70, 20, kButtonFace, false);
  button.SetCaption(caption);
  button.Init();
}

void SetUpProgressBar(THIProgressBar& bar, int top) {
  Place(bar, 10, top, 300, 18, kButtonFace, false);
  bar.SetBarColor(kButtonShadow);
  bar.SetSmooth(true);
  bar.SetRange(0, 100);
  bar.Init();
}

void SetUpFolderBox(THIEditEx& box, int top, const char* caption) {
  Place(box, 10, top, 300, 34, kWindowBackground, true);
  box.SetCaptionColor(kButtonFace);
  box.SetCaption(caption);
  box.SetText("");
  box.SetCueText("   Выберите каталог");
  box.SetReadOnly(false);
  box.SetPassword(false);
  box.SetMaxLength(0);
  box.SetBrowseButton(true);
  box.SetBrowseImage(ui::Image::Magnifier());
  box.Init();
}

void SetUpBrowser(THIBrowseEx& browser, const char* title) {
  browser.SetTitle(title);
  browser.SetStartDir("");
  browser.SetRemember(true);
}

// One link of the table: the output (or data input) and what it is bound to,
// with the index handed to the target on every call.
struct LinkRow {
  int number;
  EventLink& from;
  EventLink to;
};

template <auto Method, class Element>
EventLink To(const std::unique_ptr<Element>& element, std::uint16_t index) {
  return EventLink::To<Method>(element.get(), index);
}

}  // namespace

TClassMainForm_5A05D00* TClassMainForm_5A05D00::Current() { return current_scheme; }

TClassMainForm_5A05D00::TClassMainForm_5A05D00() {
  current_scheme = this;

  MainForm = std::make_unique<THIMainForm>();
  MainForm->SetCaption("Replivo v1.0 test");
  MainForm->SetBounds(0, 0, 329, 356);
  MainForm->SetColor(kButtonFace);
  MainForm->SetFont(kFontFamily, kFontPoints, kBlack);
  MainForm->SetIcon(ProgramIcon());
  MainForm->SetVisible(true);
  MainForm->SetPlacement(&THIMainForm::CentreOnScreen);
  MainForm->Init();

  CopyButton = std::make_unique<THIButton>(*MainForm);
  SetUpButton(*CopyButton, 240, "Copy");

  VisualStyles = std::make_unique<THIStyleXP>();

  TotalProgress = std::make_unique<THIProgressBar>(*MainForm);
  SetUpProgressBar(*TotalProgress, 85);

  Updater = std::make_unique<THIReplivo>();
  Updater->Source = "";
  Updater->Dest = "";
  // NameWidth: FileNamesLabel's, below.

  SourceEdit = std::make_unique<THIEditEx>(*MainForm);
  SetUpFolderBox(*SourceEdit, 5, "Источник:");

  DestEdit = std::make_unique<THIEditEx>(*MainForm);
  SetUpFolderBox(*DestEdit, 45, "Приёмник:");

  CancelButton = std::make_unique<THIButton>(*MainForm);
  SetUpButton(*CancelButton, 10, "Cancel");

  FileProgress = std::make_unique<THIProgressBar>(*MainForm);
  SetUpProgressBar(*FileProgress, 110);

  FileNamesLabel = std::make_unique<THILabel>(*MainForm);
  Place(*FileNamesLabel, 10, 135, 300, 30, kCream, false);
  FileNamesLabel->SetCaption("");
  FileNamesLabel->SetWordWrap(true);
  FileNamesLabel->SetAutoSize(false);
  FileNamesLabel->Init();
  // The from/to text is measured in the label's own font, and each of its
  // lines is shortened to the label's width (300), so neither line wraps.
  ui::MeasureTextsInFontOf(&FileNamesLabel->Label());
  Updater->NameWidth = ui::LineWidth(FileNamesLabel->Label());

  ErrorMemo = std::make_unique<THIMemo>(*MainForm);
  Place(*ErrorMemo, 10, 190, 300, 100, kWindowBackground, true);
  ErrorMemo->SetText("");
  ErrorMemo->SetReadOnly(false);
  ErrorMemo->SetScrollBars(true, true);
  ErrorMemo->Init();

  ErrorCaption = std::make_unique<THILabel>(*MainForm);
  Place(*ErrorCaption, 10, 175, 26, 17, kButtonFace, false);
  ErrorCaption->SetCaption("Error");
  ErrorCaption->SetWordWrap(true);
  ErrorCaption->SetAutoSize(true);
  ErrorCaption->Init();

  SourceBrowser = std::make_unique<THIBrowseEx>();
  SetUpBrowser(*SourceBrowser, "Выберите источник копирования файлов");

  DestBrowser = std::make_unique<THIBrowseEx>();
  SetUpBrowser(*DestBrowser, "Выберите приёмник для копирования файлов");

  RunHub = std::make_unique<THIHub>(2);

  Worker = std::make_unique<THIThread>();
  Worker->Delay = 1000;
  Worker->SinglePass = true;

  SourceVar = std::make_unique<THIGlobalVar>("sourse");
  DestVar = std::make_unique<THIGlobalVar>("dest");

  SettingsStore = std::make_unique<THIGVarContainer>();
  SettingsStore->Section = "path";
  SettingsStore->FileName = "Setings.ini";
  SettingsStore->Vars = "sourse\r\ndest";

  StartupHub = std::make_unique<THIHub>(3);

  CloseSetter = std::make_unique<THIGlobalVar>("Close");
  CloseReader = std::make_unique<THIGlobalVar>("Close");

  CountsFormat = std::make_unique<THIFormatStr>(2);
  CountsFormat->Template = "Источник %1 Приёмник %2";  // each count with its noun

  // Last: laid along the window's bottom edge, it makes the window taller.
  StatusLine = std::make_unique<THIStatusBar>(*MainForm);
  StatusLine->SetFont(kFontFamily, kFontPoints, kBlack);
  StatusLine->SetSizeGrip(true);
  StatusLine->SetText("");
  StatusLine->Init();

  CancelHub = std::make_unique<THIHub>(2);

  CopyHub = std::make_unique<THIHub>(3);
  CloseHub = std::make_unique<THIHub>(3);
  SourceShown = std::make_unique<THIGlobalVar>("sourse");
  DestShown = std::make_unique<THIGlobalVar>("dest");

  BindLinks();
}

void TClassMainForm_5A05D00::BindLinks() {
  const LinkRow links[] = {
      // Event links: output -> input.
      {1, MainForm->onStart, To<&THIHub::doEvent>(StartupHub, 0)},
      {2, StartupHub->Output(1), To<&THIGVarContainer::doLoad>(SettingsStore, 0)},
      {3, StartupHub->Output(2), To<&THIEditEx::doText>(SourceEdit, 1)},
      {4, StartupHub->Output(3), To<&THIEditEx::doText>(DestEdit, 1)},
      {5, MainForm->onClose, To<&THIHub::doEvent>(CloseHub, 0)},
      {6, SourceEdit->onBrowse, To<&THIBrowseEx::doBrowse>(SourceBrowser, 0)},
      {7, SourceBrowser->onBrowse, To<&THIGlobalVar::doValue>(SourceVar, 0)},
      {8, SourceVar->onValue, To<&THIEditEx::doText>(SourceEdit, 1)},
      {9, DestEdit->onBrowse, To<&THIBrowseEx::doBrowse>(DestBrowser, 0)},
      {10, DestBrowser->onBrowse, To<&THIGlobalVar::doValue>(DestVar, 0)},
      {11, DestVar->onValue, To<&THIEditEx::doText>(DestEdit, 1)},
      {12, CopyButton->onClick, To<&THIHub::doEvent>(CopyHub, 0)},
      {13, Worker->onExecute, To<&THIHub::doEvent>(RunHub, 0)},
      {14, RunHub->Output(1), To<&THIMemo::doClear>(ErrorMemo, 1)},
      {15, RunHub->Output(2), To<&THIReplivo::doStart>(Updater, 0)},
      {16, CancelButton->onClick, To<&THIHub::doEvent>(CancelHub, 0)},
      {17, Updater->onProgress, To<&THIProgressBar::doPosition>(TotalProgress, 0)},
      {18, Updater->onFileProgress, To<&THIProgressBar::doPosition>(FileProgress, 0)},
      {19, Updater->onFileNames, To<&THILabel::doText>(FileNamesLabel, 0)},
      {20, Updater->onError, To<&THIMemo::doAdd>(ErrorMemo, 0)},
      {21, Updater->onStart, To<&THIGlobalVar::doValue>(CloseSetter, 0)},
      {22, Updater->onEnd, To<&THIGlobalVar::doValue>(CloseSetter, 0)},
      {23, CloseSetter->onValue, To<&THIFormatStr::doFormat>(CountsFormat, 0)},
      {24, CountsFormat->onResult, To<&THIStatusBar::doText>(StatusLine, 0)},
      // Data links: data input <- data output.
      {25, MainForm->ClosePermission, To<&THIGlobalVar::Value>(CloseReader, 0)},
      {26, Updater->SourceLink, To<&THIGlobalVar::Value>(SourceVar, 0)},
      {27, Updater->DestLink, To<&THIGlobalVar::Value>(DestVar, 0)},
      {28, SourceEdit->Text, To<&THIGlobalVar::Value>(SourceVar, 0)},
      {29, DestEdit->Text, To<&THIGlobalVar::Value>(DestVar, 0)},
      {30, CountsFormat->Param(1), To<&THIReplivo::SourceCountText>(Updater, 0)},
      {31, CountsFormat->Param(2), To<&THIReplivo::DestCountText>(Updater, 1)},
      // "Cancel" before the pass calls the coming run off: the worker ends
      // its delay, or the update element sees the stop when it begins, or
      // its scan is ended where it stands.
      {32, CancelHub->Output(1), To<&THIThread::doStop>(Worker, 0)},
      {33, CancelHub->Output(2), To<&THIReplivo::doStop>(Updater, 1)},
      {34, Updater->StoppedLink, To<&THIThread::Stopped>(Worker, 0)},
      // The folder boxes' texts are the folders: sent into the variables
      // before a run starts and before they are saved, and the picker opens
      // at the folder its box shows.
      {35, CopyHub->Output(1), To<&THIEditEx::doSendText>(SourceEdit, 0)},
      {36, CopyHub->Output(2), To<&THIEditEx::doSendText>(DestEdit, 0)},
      {37, CopyHub->Output(3), To<&THIThread::doStart>(Worker, 0)},
      {38, CloseHub->Output(1), To<&THIEditEx::doSendText>(SourceEdit, 0)},
      {39, CloseHub->Output(2), To<&THIEditEx::doSendText>(DestEdit, 0)},
      {40, CloseHub->Output(3), To<&THIGVarContainer::doSave>(SettingsStore, 1)},
      {41, SourceEdit->onText, To<&THIGlobalVar::doValue>(SourceShown, 0)},
      {42, DestEdit->onText, To<&THIGlobalVar::doValue>(DestShown, 0)},
      {43, SourceBrowser->StartDirLink, To<&THIEditEx::CurrentText>(SourceEdit, 0)},
      {44, DestBrowser->StartDirLink, To<&THIEditEx::CurrentText>(DestEdit, 0)},
      // While a run's copies are flushed the from/to label says so; the
      // end's empty from/to text clears it.
      {45, Updater->onFlush, To<&THILabel::doText>(FileNamesLabel, 0)},
      // After the end's empty from/to text the label says how the run ended,
      // until the next run's first from/to text.
      {46, Updater->onOutcome, To<&THILabel::doText>(FileNamesLabel, 0)},
  };
  // Updater's NameWidth input stays unbound: every run uses the property.
  for (const LinkRow& link : links) link.from = link.to;
}

// The worker may still run when the loop ends: in its delay, in the scan
// before the pass sets "Close", in a pass that "Cancel" has released, or in
// the closing outputs of a pass. It reads SourceVar and DestVar and fires
// into CloseSetter, CountsFormat and StatusLine, which are the first to go,
// so it is ended before anything is destroyed:
// - Cancel ends a pending delay at once, without firing;
// - Shutdown ends a run wherever it stands: a scan (the engine may not even
//   exist yet), and a pass through the engine's own stop, which abandons the
//   copy in progress cleanly (its temporary file removed, the destination
//   untouched); nothing is killed;
// - Join waits for the worker to leave. It cannot wait forever: the worker
//   never waits for the window thread, whose controls take its changes
//   without blocking it.
void TClassMainForm_5A05D00::EndWorker() {
  Worker->Cancel();
  Updater->Shutdown();
  if (on_worker_told_to_end) on_worker_told_to_end();
  Worker->Join();
}

TClassMainForm_5A05D00::~TClassMainForm_5A05D00() {
  EndWorker();

  DestShown.reset();
  SourceShown.reset();
  CloseHub.reset();
  CopyHub.reset();
  CancelHub.reset();
  StatusLine.reset();
  CountsFormat.reset();
  CloseReader.reset();
  CloseSetter.reset();
  StartupHub.reset();
  SettingsStore.reset();
  DestVar.reset();
  SourceVar.reset();
  Worker.reset();
  RunHub.reset();
  DestBrowser.reset();
  SourceBrowser.reset();
  ErrorCaption.reset();
  ErrorMemo.reset();
  ui::MeasureTextsInFontOf(nullptr);
  FileNamesLabel.reset();
  FileProgress.reset();
  CancelButton.reset();
  DestEdit.reset();
  SourceEdit.reset();
  Updater.reset();
  TotalProgress.reset();
  VisualStyles.reset();
  CopyButton.reset();
  MainForm.reset();

  current_scheme = nullptr;
}

}  // namespace replivo
