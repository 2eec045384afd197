#include "presenter/replivo.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "presenter/copy_percent.h"
#include "presenter/pass_texts.h"
#include "presenter/shorten_path.h"

namespace replivo {
namespace {

// The from/to text of each file, made ahead of its turn by whichever thread
// of the pass sets the file's paths, with a measurer of that thread's own:
// each measurer is made and let go on its thread, the first time it is
// needed and as the thread ends. Each line, its prefix and its shortened
// path, fits `width`.
class FromToTexts final : public FilePreparer {
 public:
  FromToTexts(host::Host& host, int width) : host_(host), width_(width) {}

  void Begin(int threads) override { threads_.resize(static_cast<std::size_t>(threads)); }

  void Prepare(const std::string& source, const std::string& destination, std::string& prepared,
               int thread) override {
    Texts& texts = threads_[static_cast<std::size_t>(thread)];
    if (!texts.source) {
      texts.measurer = host_.CreateMeasurer();
      texts.source.emplace(texts.measurer.get(), PathWidth(texts.measurer.get(), kFromPrefix));
      texts.destination.emplace(texts.measurer.get(), PathWidth(texts.measurer.get(), kToPrefix));
    }
    FromToText(texts.source->Shorten(source), texts.destination->Shorten(destination), prepared);
  }

  void End(int thread) override {
    Texts& texts = threads_[static_cast<std::size_t>(thread)];
    texts.source.reset();
    texts.destination.reset();
    texts.measurer.reset();
  }

 private:
  struct Texts {
    std::unique_ptr<host::TextMeasurer> measurer;
    std::optional<PathShortener> source, destination;
  };
  // What a path may take. In pixels (a window's label) the width is the
  // line's: the path gets what `prefix` leaves, less a pixel, since each
  // part's width is rounded to the pixel and a line may be a pixel wider
  // than their sum. In characters (no measuring context: the command's
  // --name-width) it is each path's own.
  int PathWidth(host::TextMeasurer* measurer, std::string_view prefix) const {
    if (measurer == nullptr) return width_;
    return width_ - TextWidth(measurer, prefix) - 1;
  }

  host::Host& host_;
  const int width_;
  std::vector<Texts> threads_;
};

}  // namespace

TReplivo::TReplivo(std::string source_root, std::string dest_root, fs::FileSystem& file_system, host::Host& host,
                   Options options)
    : core_(std::move(source_root), std::move(dest_root), file_system, std::move(options)), host_(host) {}

TReplivo::~TReplivo() {
  if (OnError.Assigned()) OnError.Fire(std::string());
}

void TReplivo::Run() {
  core_.PassThreads = PassThreads;
  show_names_ = OnFileNames.Assigned();
  if (!show_names_) return core_.Run(*this);
  FromToTexts texts(host_, NameWidth);
  core_.Run(*this, &texts);
}

void TReplivo::Stop() {
  core_.Stop();
  if (OnEnd.Assigned()) OnEnd.Fire();
}

void TReplivo::RunStarted() {
  if (OnStart.Assigned()) OnStart.Fire();
}

void TReplivo::FolderUnread(const std::string& folder, int code) { ReportError(code, folder); }

void TReplivo::FileStarted(const FileFact& file) {
  if (OnProgress.Assigned()) {
    // Per cent of the files started; 64-bit, so index * 100 cannot overflow.
    const std::int64_t progress = static_cast<std::int64_t>(file.index) * 100 /
                                  static_cast<std::int64_t>(core_.SourceFiles().Count());
    if (progress != last_progress_) {
      last_progress_ = progress;
      OnProgress.Fire(static_cast<std::int32_t>(progress));
    }
  }
  if (show_names_) OnFileNames.Fire(file.prepared);
}

void TReplivo::FileProgress(const FileFact& file) { CopyProgress(file.bytes_total, file.bytes_copied); }

void TReplivo::FileFinished(const FileFact& file) {
  if (file.error != 0) {
    ReportError(file.error, file.source);
  } else if (file.copied && OnCopied.Assigned()) {
    OnCopied.Fire(file.source, file.decision == Decision::kUpdate, file.size);
  }
}

void TReplivo::FilesNotTried(std::uint64_t count, int error) {
  if (OnError.Assigned()) OnError.Fire(NotTriedLine(error, count));
}

void TReplivo::FlushStarted() {
  if (OnFlush.Assigned()) OnFlush.Fire();
}

void TReplivo::FlushFinished(int error) {
  if (error != 0) ReportError(error, core_.DestRoot());
}

void TReplivo::RunFinished(const PassTotals& totals) {
  if (OnTotals.Assigned()) OnTotals.Fire(totals);
  if (OnEnd.Assigned()) OnEnd.Fire();
  if (OnFileNames.Assigned()) OnFileNames.Fire(std::string());
  if (OnProgress.Assigned()) OnProgress.Fire(0);
}

void TReplivo::CopyProgress(std::int64_t total, std::int64_t copied) {
  if (OnCopyProgress.Assigned() && copied > 0 && total > 0) {
    const std::int32_t percent = CopyPercent(total, copied);
    OnCopyProgress.Fire(percent);
    if (percent == 100) OnCopyProgress.Fire(0);
  }
  if (host_.ApplicationExists()) host_.ProcessPendingMessages();
}

void TReplivo::ReportError(int code, const std::string& source) {
  if (OnError.Assigned()) OnError.Fire(ErrorLine(code, source));
}

}  // namespace replivo
