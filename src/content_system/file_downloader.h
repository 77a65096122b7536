#pragma once
// Downloads every file of one `ProductContents` into the product's download folder, chunk by
// chunk, in ranged sub-chunk requests over the CDNs that the chunk URL provider picks. Replies
// are checked and stored, failures retried on other CDNs, chunks joined, inflated and verified,
// and finished files moved to their final names. Diff patches are applied to the installed files
// (a failed one is replaced by a download of its whole target) and small-files containers unpacked.
//
//   DiffPatcher patcher(pause, abort);              // or nullptr: no patch is applied
//   FileDownloader downloader(productId, buildId, downloadFolder, sender, abort, pause,
//                             installFolder, &patcher, 0.55f);
//   QObject::connect(&downloader, &FileDownloader::progressEvent, ...);
//   auto metrics = CdnMetrics::install(clock, productId, target, limit, threads);
//   downloader.retrieve(contents, metrics);   // returns on completion and on abort, throws on failure
//
// One thread does all the work: the caller of `retrieve`, which must also destroy the
// downloader. The HTTP stack's listener threads only queue callbacks; chunk checks and moves
// run on the downloader's operation executors and are collected in the response loop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <QObject>

#include "content_system/cdn_choice.h"
#include "content_system/cdn_metrics.h"
#include "content_system/download_progress.h"
#include "content_system/multi_cdn_event_collector.h"
#include "content_system/progress_update.h"
#include "content_system/request_flow_control.h"
#include "content_system/small_files_container.h"
#include "content_system/sub_chunk_calculator.h"
#include "content_system_base/content_files.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/simple_clock.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "scheduling/job_state.h"

namespace tavrel::fundamentals {
class AbortSignal;
class PauseSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::scheduling {
class OperationExecutor;
}

namespace tavrel::content_system {

class CdnMetrics;
class DiffPatcherInterface;
class DownloadStatePersistence;
class ProductContents;

namespace internals {

class DownloadTracker;
class FilesAllocator;
class SecureUrlProvider;

inline constexpr const char* productFilesDownloaderChannel = "ProductFilesDownloader";

// The volume name of a path for an error, or "" when it cannot be told.
std::string deviceNameForErrors(const std::string& path);

class DownloadController {
public:
  virtual ~DownloadController() = default;
  virtual void pause(const PhysicalDownloadId& id) = 0;
  virtual void unpause(const PhysicalDownloadId& id) = 0;
  virtual void abort(const PhysicalDownloadId& id) = 0;
};

class FileDownloader : public QObject, public DownloadController {
  Q_OBJECT

public:
  struct SubChunk {
    std::uint8_t generation;
    const content_system_base::PhysicalFile* file;
    const content_system_base::FileChunk* chunk;
    std::uint32_t index;
    fundamentals::ProductId productId;
    SubChunkDownloadContext context;

    // By product id, file, chunk offset, then index.
    friend bool operator<(const SubChunk& left, const SubChunk& right);
  };

  struct FileAndChunk {
    const content_system_base::PhysicalFile* file;
    const content_system_base::FileChunk* chunk;
    fundamentals::ProductId productId;
    std::shared_ptr<ChunkDownloadContext> context;

    friend bool operator<(const FileAndChunk& left, const FileAndChunk& right);
  };

  // The most chunk checks that may fail per downloader; the last one ends the retrieval.
  static constexpr std::uint32_t hashMismatchLimit = 20;
  static constexpr std::chrono::milliseconds progressInterval{300};

  FileDownloader(fundamentals::ProductId productId, std::uint64_t buildId, std::string downloadDirectory,
                 http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                 const fundamentals::PauseSignal& pause, std::string installationDirectory,
                 const DiffPatcherInterface* diffPatcher, float progressFactor);
  // Aborts what is outstanding and waits up to 10 s for it.
  ~FileDownloader() override;

  void retrieve(const ProductContents& contents, CdnMetrics& metrics);

  void pause(const PhysicalDownloadId& id) override;
  void unpause(const PhysicalDownloadId& id) override;
  void abort(const PhysicalDownloadId& id) override;

  std::uint32_t downloadId() const { return downloadId_; }

signals:
  void progressEvent(const tavrel::content_system::ProgressUpdate& update);
  void downloadSizesCalculationEvent(std::uint64_t totalSize, std::uint64_t downloadSize, std::uint64_t diffPatchSize);

private:
  class FileDownloaderListener;
  // What a chunk check found; produced on the "Download Verifier" executor.
  struct ChunkOutcome {
    enum class Kind { Verified, HashMismatch, CompressedHashMismatch, DecompressionFailed };
    Kind kind = Kind::Verified;
    std::string details;
  };
  using Function = std::function<void(FileDownloader&)>;

  // A resume state speaks only of the partial file it was written with.
  void dropResumeStatesWithoutPartialFiles(const ProductContents& contents);
  // What each file of the list needs, by install path; the first of two equal paths decides.
  std::unordered_map<std::string, RequestedFileAction> preprocessFiles(
      std::uint8_t generation, const fundamentals::ProductId& productId,
      const content_system_base::ProductContentFiles& files);
  // For a diff patch whose own file is complete: patch its allocated target, accept its complete
  // one, or (no usable target) treat the patch as present.
  RequestedFileAction selectActionForDiffPatch(const fundamentals::ProductId& productId,
                                               const content_system_base::DiffPatchFile& patch,
                                               RequestedFileAction apply, RequestedFileAction done,
                                               RequestedFileAction error) const;
  void sendRequestsForFiles(std::uint8_t generation, const fundamentals::ProductId& productId,
                            const content_system_base::ProductContentFiles& files,
                            const std::shared_ptr<const DownloadContext>& download, CdnMetrics& metrics);
  void sendRequestsForFile(std::uint8_t generation, const fundamentals::ProductId& productId,
                           const content_system_base::PhysicalFile& file,
                           const std::shared_ptr<const DownloadContext>& download, CdnMetrics& metrics);
  void sendRequestForSubChunk(std::uint8_t generation, const fundamentals::ProductId& productId,
                              const content_system_base::PhysicalFile& file,
                              const content_system_base::FileChunk& chunk, std::uint32_t index,
                              const SubChunkDownloadContext& context, CdnMetrics& metrics,
                              downloader::PermanentDownloadFailureType failureType, const std::string& previousUrl);
  std::uint64_t nextDownloadInProgressId() const;
  PhysicalDownloadId physicalDownloadIdFromContext(const SubChunkDownloadContext& context) const;

  void processResponses(CdnMetrics& metrics);
  // Hosts that request fillers chose, handed over from the HTTP stack's threads.
  void processAuxiliaryQueue();
  // A tracker refusal is logged and the download goes on.
  void track(const char* step, const std::function<void(DownloadTracker&)>& call);
  void trackFailure(const SubChunk& subChunk, std::uint64_t bytes, CdnMetrics& metrics, CdnFailure failure,
                    fundamentals::Optional<http::HttpStatusCode> status = fundamentals::nullopt);
  void processPauseSignal() const;
  void pauseOutstandingRequests() const;
  void abortOutstandingRequests() const;
  void changeOutstandingRequests(
      const char* verb,
      const std::function<void(http::HttpRequest::ProcessingState&, const std::unique_lock<std::recursive_mutex>&)>&
          change) const;
  std::shared_ptr<http::ResponseListener> makeListener(const RequestFlowControl::RequestData& data,
                                                       CdnMetrics& metrics);

  // Replies and failures of sub-chunk requests.
  void downloadInProgressResponse(std::uint64_t id, const http::HttpRequest& request,
                                  const http::HttpResponse& response,
                                  downloader::PermanentDownloadFailureType failureType, CdnMetrics& metrics);
  void handleResponseError(std::uint64_t id, const http::HttpRequest& request, const std::string& filePath,
                           downloader::PermanentDownloadFailureType failureType, const std::string& url,
                           http::ResponseListener::ErrorType error, const http::HttpResponse& response,
                           CdnMetrics& metrics);
  std::unique_ptr<SubChunk> findAndMoveSubChunk(std::uint64_t id);
  void writeSubChunkToDisk(const SubChunk& subChunk, const http::HttpResponse& response);
  void handleResponseWithIncorrectNumberOfBytes(const SubChunk& subChunk, const http::HttpRequest& request,
                                                CdnMetrics& metrics);
  void handleExpiredSecureUrl(const SubChunk& subChunk, const http::HttpRequest& request,
                              downloader::PermanentDownloadFailureType failureType, CdnMetrics& metrics);
  void handleErrorResponseCodeForMultiCdn(const SubChunk& subChunk, const http::HttpRequest& request,
                                          CdnMetrics& metrics);
  void handleTimeoutOrError(const SubChunk& subChunk, const http::HttpRequest& request, CdnMetrics& metrics);
  void retrySendingRequestForSubChunk(const SubChunk& subChunk, const std::string& url,
                                      downloader::PermanentDownloadFailureType failureType, CdnMetrics& metrics);
  void countCdnFailure(const SubChunk& subChunk);

  // Chunk completion and file finishing.
  void addSubChunkToChunksAwaitingCompletion(const SubChunk& subChunk);
  void checkChunksAwaitingCompletion(CdnMetrics& metrics);
  void gotAllSubChunksForChunk(std::vector<SubChunk> subChunks, CdnMetrics& metrics);
  void chunkCheckComplete(const std::vector<SubChunk>& subChunks, const ChunkOutcome& outcome, CdnMetrics& metrics);
  void handleDecompressionError(const std::vector<SubChunk>& subChunks, CdnMetrics& metrics);
  void requestChunkAgain(const std::vector<SubChunk>& subChunks, downloader::PermanentDownloadFailureType failureType,
                         CdnMetrics& metrics);
  void addChunkToFinishedDownloads(const fundamentals::ProductId& productId,
                                   const content_system_base::PhysicalFile& file,
                                   const content_system_base::FileChunk& chunk,
                                   const std::shared_ptr<ChunkDownloadContext>& context);
  void checkFinishedFiles(CdnMetrics& metrics);
  // `onMoved` runs on the retrieve thread once the move has succeeded.
  void renameCompleteFile(const fundamentals::ProductId& productId, const std::string& fileName, bool supportFile,
                          std::function<void()> onMoved);
  // A file of one chunk of one sub-chunk keeps no resume state.
  bool keepsResumeState(const content_system_base::PhysicalFile& file) const;
  void persistSubChunkIfAppropriate(const SubChunk& subChunk);
  void persistChunkIfAppropriate(const fundamentals::ProductId& productId,
                                 const content_system_base::PhysicalFile& file,
                                 const content_system_base::FileChunk& chunk);
  void clearChunkIfAppropriate(const fundamentals::ProductId& productId, const content_system_base::PhysicalFile& file,
                               const content_system_base::FileChunk& chunk);

  // Diff patches and small-files containers.
  void applyDiffPatch(const fundamentals::ProductId& productId, const content_system_base::DiffPatchFile& patch,
                      CdnMetrics& metrics);
  void verifyDiffPatchTargetHash(const content_system_base::DiffPatchFile& patch,
                                 const fundamentals::ProductId& productId, CdnMetrics& metrics);
  void onFailedDiffPatch(const content_system_base::DiffPatchFile& patch, std::uint64_t patched, CdnMetrics& metrics);
  void requestTargetOfFailedDiffPatch(const std::string& targetPath, CdnMetrics& metrics);
  void unpackSfcAndApplyDiffPatches(const fundamentals::ProductId& productId,
                                    const content_system_base::SmallFilesContainer& container, CdnMetrics& metrics);
  void reportFailedDiffPatch(const fundamentals::ProductId& productId, const content_system_base::DiffPatchFile& patch,
                             const std::string& reason) const;

  // Within 300 ms of the previous update an update is dropped, unless it is the final one.
  void sendProgressUpdate(const ProgressUpdate& update, bool final = false);
  void sendDownloadProgress(bool final = false);

  static std::atomic<std::uint32_t> downloadIdGenerator;

  std::uint32_t downloadId_;
  fundamentals::StdChronoClock<std::chrono::steady_clock> steadyClock_;
  std::chrono::steady_clock::time_point lastProgressAt_;
  fundamentals::ProductId productId_;
  std::uint64_t buildId_;
  std::string downloadDirectory_;
  std::string installationDirectory_;
  const DiffPatcherInterface* patcher_;
  const fundamentals::AbortSignal& abortSignal_;
  const fundamentals::PauseSignal& pauseSignal_;
  SubChunkCalculator subChunkCalculator_;
  std::unique_ptr<DownloadStatePersistence> downloadStatePersistence_;
  std::unique_ptr<FilesAllocator> filesAllocator_;
  fundamentals::StdChronoClock<std::chrono::system_clock> systemClock_;
  std::shared_ptr<SecureUrlProvider> secureUrlProvider_;
  std::map<std::uint64_t, std::unique_ptr<SubChunk>> downloadsInProgress_;
  std::set<SubChunk> chunksAwaitingCompletion_;
  std::map<SubChunk, std::string> subChunksInMemory_;
  std::set<FileAndChunk> finishedDownloads_;
  std::unique_ptr<scheduling::OperationExecutor> diffPatcher_;
  std::unique_ptr<scheduling::OperationExecutor> downloadVerifier_;
  std::unique_ptr<scheduling::OperationExecutor> patchVerifier_;
  std::unique_ptr<scheduling::OperationExecutor> fileMover_;
  std::unique_ptr<scheduling::OperationExecutor> sfcUnpacker_;
  std::uint32_t hashMismatchCount_ = 0;
  RequestFlowControl requestFlowControl_;
  std::uint32_t dependenciesManifestVersion_ = 0;
  std::map<PhysicalDownloadId, std::weak_ptr<http::HttpRequest::ProcessingState>> requestStates_;
  FileDownloaderProgress progress_;
  std::unique_ptr<DownloadTracker> downloadTracker_;
  std::shared_ptr<Poco::NotificationQueue> auxiliaryQueue_;
  SmallFilesContainerDownloadSupporter smallFilesContainerSupporter_;
  struct DiffPatchTarget {
    std::uint8_t generation;
    fundamentals::ProductId productId;
    const content_system_base::GameFile* file;
  };
  // Files produced by diff patches, by install path; the fallback download needs all of it.
  std::unordered_map<std::string, DiffPatchTarget> diffPatchTargets_;
};

}  // namespace internals
}  // namespace tavrel::content_system
