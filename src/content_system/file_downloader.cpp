#include "content_system/file_downloader.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <Poco/JSON/Object.h>
#include <Poco/Notification.h>

#include "compression/compression.h"
#include "content_system/cdn_metrics.h"
#include "content_system/download_request_factory.h"
#include "content_system/download_state_persistence.h"
#include "content_system/download_tracker.h"
#include "content_system/files_allocator.h"
#include "content_system/product_contents.h"
#include "content_system/secure_url_provider.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_files.h"
#include "content_system_base/dependencies_manifest.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/retry.h"
#include "fundamentals/scope_executor.h"
#include "fundamentals/scope_timer.h"
#include "fundamentals/timeout_error.h"
#include "fundamentals/wait_while.h"
#include "hashing/hashing.h"
#include "json/serializer.h"
#include "problem_reporter/problem_reporter.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::DiskAccessError;
using content_system_base::FileChunk;
using content_system_base::PhysicalFile;
using downloader::PermanentDownloadFailureType;
using http::ResponseListener;
using service_library::Logger;

namespace {

class DownloadCallback : public Poco::Notification {
public:
  DownloadCallback(http::HttpRequest request, std::function<void(FileDownloader&)> function)
      : request(std::move(request)), function(std::move(function)) {}
  http::HttpRequest request;
  std::function<void(FileDownloader&)> function;
};

class AuxiliaryCallback : public Poco::Notification {
public:
  explicit AuxiliaryCallback(std::function<void(FileDownloader&)> function) : function(std::move(function)) {}
  std::function<void(FileDownloader&)> function;
};

// Waits up to 100 ms for the next reply of a listener.
Poco::AutoPtr<DownloadCallback> dequeueDownloadCallback(Poco::NotificationQueue& queue) {
  Poco::AutoPtr<Poco::Notification> notification(queue.waitDequeueNotification(100));
  if (!notification) return {};
  Poco::AutoPtr<DownloadCallback> callback = notification.cast<DownloadCallback>();
  if (!callback) throw error_handling::TracedError("Improper event on FileDownloader queue");
  return callback;
}

}  // namespace

class FileDownloader::FileDownloaderListener : public ResponseListener {
public:
  FileDownloaderListener(std::uint64_t id, std::string filePath, std::shared_ptr<std::atomic<bool>> cancelled,
                         std::shared_ptr<Poco::NotificationQueue> queue, PermanentDownloadFailureType failureType,
                         std::string previousUrl, CdnMetrics& metrics)
      : id_(id),
        filePath_(std::move(filePath)),
        cancelled_(std::move(cancelled)),
        queue_(std::move(queue)),
        failureType_(failureType),
        previousUrl_(std::move(previousUrl)),
        metrics_(metrics) {}

  void onResponse(const http::HttpRequest& request, const http::HttpResponse& response) override {
    if (*cancelled_) return post(request, {});
    post(request, [id = id_, request, response, failureType = failureType_, &metrics = metrics_](FileDownloader& d) {
      if (request.currentState()->isAborted()) return;
      d.downloadInProgressResponse(id, request, response, failureType, metrics);
    });
  }

  void onError(const http::HttpRequest& request, const ErrorType& error,
               const fundamentals::Optional<http::HttpResponse>& response) override {
    if (*cancelled_) return post(request, {});
    post(request, [id = id_, request, error, response = response.value_or(http::HttpResponse()), path = filePath_,
                   failureType = failureType_, url = previousUrl_, &metrics = metrics_](FileDownloader& d) {
      if (request.currentState()->isAborted()) return;
      d.handleResponseError(id, request, path, failureType, url, error, response, metrics);
    });
  }

private:
  void post(const http::HttpRequest& request, std::function<void(FileDownloader&)> function) {
    queue_->enqueueNotification(new DownloadCallback(request, std::move(function)));
  }

  std::uint64_t id_;
  std::string filePath_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::shared_ptr<Poco::NotificationQueue> queue_;
  PermanentDownloadFailureType failureType_;
  std::string previousUrl_;
  CdnMetrics& metrics_;
};

bool operator<(const FileDownloader::SubChunk& left, const FileDownloader::SubChunk& right) {
  return std::tie(left.productId.str(), left.file->installPathFileName(), left.chunk->offsetInInstallLocation,
                  left.index) < std::tie(right.productId.str(), right.file->installPathFileName(),
                                         right.chunk->offsetInInstallLocation, right.index);
}

bool operator<(const FileDownloader::FileAndChunk& left, const FileDownloader::FileAndChunk& right) {
  return std::tie(left.productId.str(), left.file->installPathFileName(), left.chunk->offsetInInstallLocation) <
         std::tie(right.productId.str(), right.file->installPathFileName(), right.chunk->offsetInInstallLocation);
}

std::atomic<std::uint32_t> FileDownloader::downloadIdGenerator{0};

FileDownloader::FileDownloader(fundamentals::ProductId productId, std::uint64_t buildId, std::string downloadDirectory,
                               http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                               const fundamentals::PauseSignal& pause, std::string installationDirectory,
                               const DiffPatcherInterface* diffPatcher, float progressFactor)
    : downloadId_(downloadIdGenerator.fetch_add(1)),
      lastProgressAt_(steadyClock_.now()),
      productId_(std::move(productId)),
      buildId_(buildId),
      downloadDirectory_(std::move(downloadDirectory)),
      installationDirectory_(std::move(installationDirectory)),
      patcher_(diffPatcher),
      abortSignal_(abort),
      pauseSignal_(pause),
      downloadStatePersistence_(
          std::make_unique<DownloadStatePersistence>(productId_, downloadDirectory_, subChunkCalculator_)),
      secureUrlProvider_(std::make_shared<SecureUrlProvider>(sender, abort, pause, systemClock_)),
      diffPatcher_(std::make_unique<scheduling::OperationExecutor>("Diff Patcher", 2)),
      downloadVerifier_(std::make_unique<scheduling::OperationExecutor>("Download Verifier", 2)),
      patchVerifier_(std::make_unique<scheduling::OperationExecutor>("Patch Verifier", 2)),
      fileMover_(std::make_unique<scheduling::OperationExecutor>("File Mover", 2)),
      sfcUnpacker_(std::make_unique<scheduling::OperationExecutor>("SFC Unpacker", 1)),
      requestFlowControl_(sender, 30),
      progress_(progressFactor),
      downloadTracker_(std::make_unique<DownloadTracker>()),
      auxiliaryQueue_(std::make_shared<Poco::NotificationQueue>()) {
  filesAllocator_ = std::make_unique<FilesAllocator>(productId_, downloadDirectory_, abortSignal_, pauseSignal_);
  QObject::connect(
      filesAllocator_.get(), &FilesAllocator::progressEvent, this,
      [this](const ProgressUpdate& update) { sendProgressUpdate(update); }, Qt::DirectConnection);
}

FileDownloader::~FileDownloader() {
  Logger::Info("Aborting all download requests.");
  abortOutstandingRequests();
  Logger::Info("Waiting for outstandingRequests to finish.");
  secureUrlProvider_.reset();
  try {
    fundamentals::waitWhile(
        [this] {
          Logger::Info("There are still {} outstanding requests left.", requestFlowControl_.outstandingCount());
          if (requestFlowControl_.outstandingCount() == 0) return false;
          while (const auto callback = dequeueDownloadCallback(*requestFlowControl_.callbackQueue()))
            requestFlowControl_.removeOutstandingRequest(callback->request);
          return true;
        },
        steadyClock_, std::chrono::milliseconds(100), std::chrono::seconds(10));
    Logger::Info("OutstandingRequests finished.");
    for (auto* executor :
         {diffPatcher_.get(), downloadVerifier_.get(), patchVerifier_.get(), fileMover_.get(), sfcUnpacker_.get()})
      executor->shutdown();
    Logger::Info("FileDownloader destroyed.");
  } catch (const std::exception& error) {
    Logger::Error("Error during file downloader shutdown. {}", error.what());
  }
}

void FileDownloader::retrieve(const ProductContents& contents, CdnMetrics& metrics) {
  auto& events = MultiCdnEventCollector::Instance();
  const auto download = events.downloadStarted(productId_);
  metrics.start();
  fundamentals::ScopeExecutor stopMetrics("Stopping metrics gathering", [&metrics] { metrics.stop(); });
  secureUrlProvider_->setMaxRetriesCount(
      static_cast<std::uint32_t>(static_cast<float>(contents.subChunksCount(subChunkCalculator_)) * 0.15f));

  if (contents.generation() == 1) {
    auto request = content_system_base::createDependenciesMainManifestRequest(1, false);
    const auto manifest = content_system_base::downloadSingleRepositoryFromHttpRequest(
        requestFlowControl_.requestSender(), abortSignal_, pauseSignal_, request);
    if (!abortSignal_) {
      Poco::SharedPtr<Poco::JSON::Object> object;
      bool parsed = false;
      try {
        parsed = json::Serializer::DeserializeFromBuffer(object, manifest) && object;
      } catch (const Poco::Exception&) {}
      if (!parsed) {
        throw content_system_base::ManifestDeserializationError(
            "Failed to de-serialize the main dependencies manifest JSON. Manifest: " + manifest);
      }
      try {
        dependenciesManifestVersion_ = object->getValue<Poco::UInt32>("version");
      } catch (const Poco::Exception& error) {
        std::ostringstream text;
        object->stringify(text);
        throw content_system_base::ManifestParsingError(
            "Failed to get the \"version\" JSON key value. Manifest: " + text.str(), error);
      }
    }
  }
  if (abortSignal_) return;
  Logger::Info("FileDownloader for product '{}' initializing downloading to: {}", productId_.str(), downloadDirectory_);
  dropResumeStatesWithoutPartialFiles(contents);
  filesAllocator_->allocateAll(contents);
  if (abortSignal_) return;
  Logger::Info("Allocating disk space for product {} complete; proceeding with downloads", productId_.str());

  try {
    for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry)
      sendRequestsForFiles(contents.generation(), entry->first, *entry->second, download, metrics);
    for (const auto& dependency : contents.dependencies())
      sendRequestsForFiles(contents.generation(), productId_, dependency, download, metrics);
    emit progressEvent(ProgressUpdate{scheduling::ProductOperationPhase::DownloadingFiles});
    // Chunks the resume state shows complete need no reply to be finished.
    checkChunksAwaitingCompletion(metrics);
    checkFinishedFiles(metrics);

    const auto executorsEmpty = [this] {
      return diffPatcher_->empty() && downloadVerifier_->empty() && patchVerifier_->empty() && fileMover_->empty() &&
             sfcUnpacker_->empty();
    };
    while (!(downloadsInProgress_.empty() && executorsEmpty() && finishedDownloads_.empty())) {
      processPauseSignal();
      if (abortSignal_) {
        Logger::Info("Aborting all download requests");
        abortOutstandingRequests();
        return;
      }
      processResponses(metrics);
    }
  } catch (...) {
    requestFlowControl_.cancel();
    throw;
  }
  downloadTracker_->cleanupDownloadId(downloadId_);
  // The last update of a completed retrieval is never throttled away.
  sendDownloadProgress(true);
  Logger::Info("FileDownloader for product {} finished downloading to {}", productId_.str(), downloadDirectory_);
  events.downloadFinished(*download);
}

void FileDownloader::dropResumeStatesWithoutPartialFiles(const ProductContents& contents) {
  const auto drop = [this](const fundamentals::ProductId& productId,
                           const content_system_base::ProductContentFiles& files) {
    for (const auto& file : files) {
      const auto* physical = dynamic_cast<const PhysicalFile*>(file.get());
      if (physical && !filesAllocator_->fileAppearsAllocated(productId, *physical))
        downloadStatePersistence_->removeFile(productId, *physical);
    }
  };
  for (auto entry = contents.cbegin(); entry != contents.cend(); ++entry) drop(entry->first, *entry->second);
  for (const auto& dependency : contents.dependencies()) drop(productId_, dependency);
}

std::unordered_map<std::string, RequestedFileAction> FileDownloader::preprocessFiles(
    std::uint8_t generation, const fundamentals::ProductId& productId,
    const content_system_base::ProductContentFiles& files) {
  std::set<std::string> targetsInContainers;
  if (patcher_) {
    for (const auto& file : files) {
      const auto* game = dynamic_cast<const content_system_base::GameFile*>(file.get());
      if (!game || !game->diffPatchHash) continue;
      if (game->sfcReference()) {
        targetsInContainers.insert(game->installPathFileName());
      } else {
        diffPatchTargets_.try_emplace(game->installPathFileName(), DiffPatchTarget{generation, productId, game});
      }
    }
  }
  std::unordered_map<std::string, RequestedFileAction> actions;
  actions.max_load_factor(1.0f);
  for (const auto& file : files) {
    const auto* physical = dynamic_cast<const PhysicalFile*>(file.get());
    const auto* patch = dynamic_cast<const content_system_base::DiffPatchFile*>(file.get());
    const auto& path = file->installPathFileName();
    const auto action = [&] {
      if (patcher_ && diffPatchTargets_.count(path)) {
        Logger::ChannelInfo(productFilesDownloaderChannel, "Skipped requesting file '{}' - diff patch target", path);
        return RequestedFileAction::SkipDiffPatchTarget;
      }
      if (patcher_ && patch && targetsInContainers.count(patch->targetFilePath())) {
        Logger::ChannelInfo(productFilesDownloaderChannel,
                            "Skipped requesting diff patch file '{}' ({}) - target file is in SFC", path, patch->md5());
        return RequestedFileAction::Skip;
      }
      if (!patcher_ && patch) {
        Logger::ChannelInfo(productFilesDownloaderChannel,
                            "Skipped requesting file '{}' ({}) - it's a diff patch file but no diff patcher was "
                            "specified",
                            path, file->md5());
        return RequestedFileAction::Skip;
      }
      if (isInSmallFilesContainer(*file)) {
        if (!filesAllocator_->fileAppearsComplete(productId, *physical)) return RequestedFileAction::UnpackFromSfc;
        if (patch) {
          return selectActionForDiffPatch(productId, *patch, RequestedFileAction::ApplyDiffPatchFromSfc,
                                          RequestedFileAction::DiffPatchFromSfcApplied,
                                          RequestedFileAction::UnpackedFromSfc);
        }
        Logger::ChannelInfo(productFilesDownloaderChannel, "Skipped requesting file '{}' - unpacked from SFC", path);
        return RequestedFileAction::UnpackedFromSfc;
      }
      if (!FilesAllocator::shouldAllocateAndDownload(*file)) return RequestedFileAction::Skip;
      if (filesAllocator_->fileAppearsComplete(productId, *physical)) {
        if (patch) {
          return selectActionForDiffPatch(productId, *patch, RequestedFileAction::ApplyDiffPatch,
                                          RequestedFileAction::DiffPatchApplied, RequestedFileAction::SeemsComplete);
        }
        Logger::ChannelInfo(productFilesDownloaderChannel, "Skipped requesting file '{}' - seems complete", path);
        return RequestedFileAction::SeemsComplete;
      }
      if (physical->chunks().empty()) return RequestedFileAction::CreateEmpty;
      return RequestedFileAction::Download;
    }();
    actions.emplace(path, action);
    if (action == RequestedFileAction::UnpackFromSfc) smallFilesContainerSupporter_.addToSmallFilesContainer(*file);
    if (physical) progress_.addFile(*physical, action);
  }
  const auto uncompressed = progress_.totalUncompressedSize();
  const auto download = progress_.totalDownloadSize();
  const auto diffPatch = progress_.totalDiffPatchSize();
  emit downloadSizesCalculationEvent(uncompressed, download, diffPatch);
  sendDownloadProgress();
  return actions;
}

RequestedFileAction FileDownloader::selectActionForDiffPatch(const fundamentals::ProductId& productId,
                                                             const content_system_base::DiffPatchFile& patch,
                                                             RequestedFileAction apply, RequestedFileAction done,
                                                             RequestedFileAction error) const {
  const auto& path = patch.installPathFileName();
  const auto target = diffPatchTargets_.find(patch.targetFilePath());
  if (target == diffPatchTargets_.end()) {
    Logger::Error("Diff patch file '{}' ({}) seems complete but its target ({}) could not be found!", path, patch.md5(),
                  patch.targetFilePath());
    return error;
  }
  if (filesAllocator_->fileAppearsAllocated(productId, *target->second.file)) {
    Logger::ChannelInfo(productFilesDownloaderChannel,
                        "Diff patch file '{}' ({}) seems complete but its target ({}) is not - applying diff patch",
                        path, patch.md5(), patch.targetFilePath());
    return apply;
  }
  if (filesAllocator_->fileAppearsComplete(productId, *target->second.file)) {
    Logger::ChannelInfo(productFilesDownloaderChannel,
                        "Diff patch file '{}' ({}) and its target ({}) seem complete - nothing to be done", path,
                        patch.md5(), patch.targetFilePath());
    return done;
  }
  Logger::Error("Diff patch file '{}' ({}) seems complete but its target ({}) is neither allocated nor complete.", path,
                patch.md5(), patch.targetFilePath());
  return error;
}

void FileDownloader::sendRequestsForFiles(std::uint8_t generation, const fundamentals::ProductId& productId,
                                          const content_system_base::ProductContentFiles& files,
                                          const std::shared_ptr<const DownloadContext>& download, CdnMetrics& metrics) {
  const auto actions = preprocessFiles(generation, productId, files);
  for (const auto& file : files) {
    fundamentals::waitWhenPaused(pauseSignal_, abortSignal_);
    if (abortSignal_) return;
    const auto* physical = dynamic_cast<const PhysicalFile*>(file.get());
    if (!physical) continue;
    const auto action = actions.at(physical->installPathFileName());
    if (action == RequestedFileAction::CreateEmpty) {
      renameCompleteFile(productId, physical->installPathFileName(),
                         dynamic_cast<const content_system_base::SupportFile*>(physical) != nullptr, {});
    } else if (action == RequestedFileAction::Download) {
      sendRequestsForFile(generation, productId, *physical, download, metrics);
    } else if (action == RequestedFileAction::SeemsComplete) {
      if (const auto* container = dynamic_cast<const content_system_base::SmallFilesContainer*>(physical))
        unpackSfcAndApplyDiffPatches(productId, *container, metrics);
    } else if (action == RequestedFileAction::ApplyDiffPatch || action == RequestedFileAction::ApplyDiffPatchFromSfc) {
      applyDiffPatch(productId, dynamic_cast<const content_system_base::DiffPatchFile&>(*physical), metrics);
    } else if (static_cast<std::uint8_t>(action) >
               static_cast<std::uint8_t>(RequestedFileAction::DiffPatchFromSfcApplied)) {
      throw std::logic_error("Unrecognized action: " + std::to_string(static_cast<unsigned>(action)));
    }
  }
}

void FileDownloader::sendRequestsForFile(std::uint8_t generation, const fundamentals::ProductId& productId,
                                         const PhysicalFile& file,
                                         const std::shared_ptr<const DownloadContext>& download, CdnMetrics& metrics) {
  auto& events = MultiCdnEventCollector::Instance();
  const auto fileContext =
      events.fileDownloadPlanned(download, file.installPathFileName(), file.compressedFileSize(), file.chunks().size());
  std::vector<DownloadStatePersistence::FileChunkState> state;
  try {
    state = downloadStatePersistence_->read(productId, file);
  } catch (const DownloadStateConsistencyError& error) {
    Logger::Warning("DownloadStateConsistencyError occurred for file {}; dropping persistent data",
                    file.installPathFileName());
    Logger::ChannelInfo(productFilesDownloaderChannel, "{}", error.message());
    downloadStatePersistence_->removeFile(productId, file);
  }
  for (std::size_t i = 0; i < file.chunks().size(); ++i) {
    processPauseSignal();
    if (abortSignal_) return;
    const auto& chunk = file.chunks()[i];
    const auto index = static_cast<std::uint32_t>(i);
    const auto count = subChunkCalculator_.numberOfSubChunksInChunk(chunk);
    const auto chunkContext = events.chunkDownloadPlanned(fileContext, chunk.compressedSize, i, count);
    if (isWholeChunkPresent(state, index)) {
      events.chunkDownloadSkipped(*chunkContext);
      Logger::ChannelInfo(productFilesDownloaderChannel, "Skipped requesting chunk at offset {} for file {}",
                          chunk.offsetInInstallLocation, file.installPathFileName());
      progress_.successfulDownload(chunk.compressedSize);
      addChunkToFinishedDownloads(productId, file, chunk, chunkContext);
      continue;
    }
    for (std::uint32_t t = 0; t < count; ++t) {
      const auto context = events.subChunkDownloadStarted(chunkContext, subChunkCalculator_.subChunkSize(chunk, t), t);
      const auto physicalId = physicalDownloadIdFromContext(context);
      track("download planned", [&](DownloadTracker& tracker) {
        tracker.downloadPlanned(physicalId, static_cast<std::uint32_t>(context.sizeInBytes));
      });
      if (isSubChunkPresent(state, count, index, t)) {
        track("download finished", [&](DownloadTracker& tracker) { tracker.downloadFinished(physicalId, 0, metrics); });
        events.subChunkDownloadSkipped(context);
        Logger::ChannelInfo(productFilesDownloaderChannel, "Skipped requesting sub-chunk {} for file {}", t,
                            file.installPathFileName());
        addSubChunkToChunksAwaitingCompletion(SubChunk{generation, &file, &chunk, t, productId, context});
        continue;
      }
      sendRequestForSubChunk(generation, productId, file, chunk, t, context, metrics,
                             PermanentDownloadFailureType::None, "");
    }
  }
}

void FileDownloader::sendRequestForSubChunk(std::uint8_t generation, const fundamentals::ProductId& productId,
                                            const PhysicalFile& file, const FileChunk& chunk, std::uint32_t index,
                                            const SubChunkDownloadContext& context, CdnMetrics& metrics,
                                            PermanentDownloadFailureType failureType, const std::string& previousUrl) {
  if (abortSignal_) return;
  const auto id = nextDownloadInProgressId();
  downloadsInProgress_[id] = std::make_unique<SubChunk>(SubChunk{generation, &file, &chunk, index, productId, context});
  const auto physicalId = physicalDownloadIdFromContext(context);
  const bool dependency = dynamic_cast<const content_system_base::DependencyFile*>(&file) != nullptr;
  const auto buildNumber = dependency ? dependenciesManifestVersion_ : buildId_;
  const auto offset = chunk.offsetInDownloadLocation + index * subChunkCalculator_.maxSubChunkSize();
  const auto size = subChunkCalculator_.subChunkSize(chunk, index);
  // The chosen host reaches this thread through the auxiliary queue.
  auto onHostChosen = [queue = auxiliaryQueue_, physicalId, &metrics](const std::string& host) {
    queue->enqueueNotification(new AuxiliaryCallback([physicalId, host, &metrics](FileDownloader& downloader) {
      downloader.track("CDN assigned", [&](DownloadTracker& tracker) { tracker.cdnAssigned(physicalId, host); });
      downloader.track("download started",
                       [&](DownloadTracker& tracker) { tracker.downloadStarted(physicalId, metrics); });
    }));
  };
  auto request =
      downloader::createEmptyFetchFilePartRequest(secureUrlProvider_, productId, generation, file, chunk, buildNumber,
                                                  failureType, offset, size, context, std::move(onHostChosen), metrics);
  requestStates_[physicalId] = request.currentStateWeak();
  Logger::ChannelInfo(productFilesDownloaderChannel,
                      "Queuing request for sub-chunk {} for file {} (size {}), compressed hash: '{}', range: '{}'; "
                      "downloadID {}",
                      index, file.installPathFileName(), file.fileSize(), chunk.compressedHash,
                      downloader::requestRange(request), id);
  requestFlowControl_.queueRequest({request, id, productId, physicalId, failureType, previousUrl});
}

std::uint64_t FileDownloader::nextDownloadInProgressId() const {
  return downloadsInProgress_.empty() ? 0 : downloadsInProgress_.rbegin()->first + 1;
}

PhysicalDownloadId FileDownloader::physicalDownloadIdFromContext(const SubChunkDownloadContext& context) const {
  return {downloadId_, context.chunk->file->path, context.chunk->id, context.id};
}

std::shared_ptr<http::ResponseListener> FileDownloader::makeListener(const RequestFlowControl::RequestData& data,
                                                                     CdnMetrics& metrics) {
  return std::make_shared<FileDownloaderListener>(
      data.downloadInProgressId, data.physicalDownloadId.filePath, requestFlowControl_.cancelledFlag(),
      requestFlowControl_.callbackQueue(), data.failureType, data.previousUrl, metrics);
}

void FileDownloader::processResponses(CdnMetrics& metrics) {
  fundamentals::ScopeTimer timer("FileDownloader::processResponses");
  for (auto* executor :
       {diffPatcher_.get(), downloadVerifier_.get(), patchVerifier_.get(), fileMover_.get(), sfcUnpacker_.get()})
    executor->runConsumers();
  const auto callback = dequeueDownloadCallback(*requestFlowControl_.callbackQueue());
  // A request's host was chosen before its reply came.
  processAuxiliaryQueue();
  if (callback) {
    // Answered before its handler runs: a handler that ends the retrieval leaves nothing to wait for.
    requestFlowControl_.removeOutstandingRequest(callback->request);
    if (!callback->function) throw std::bad_function_call();
    callback->function(*this);
    checkChunksAwaitingCompletion(metrics);
  }
  requestFlowControl_.sendNextRequest(abortSignal_, pauseSignal_, [&](const RequestFlowControl::RequestData& data) {
    return makeListener(data, metrics);
  });
  checkFinishedFiles(metrics);
  sendDownloadProgress();
}

void FileDownloader::processAuxiliaryQueue() {
  fundamentals::ScopeTimer timer("FileDownloader::processAuxiliaryQueue");
  while (Poco::AutoPtr<Poco::Notification> notification = auxiliaryQueue_->dequeueNotification()) {
    Poco::AutoPtr<AuxiliaryCallback> callback = notification.cast<AuxiliaryCallback>();
    if (callback && callback->function) callback->function(*this);
  }
}

void FileDownloader::track(const char* step, const std::function<void(DownloadTracker&)>& call) {
  try {
    call(*downloadTracker_);
  } catch (const error_handling::TracedError& error) {
    Logger::Error("The download tracker unexpectedly threw during '{}'. {}", step, error.message());
  }
}

void FileDownloader::trackFailure(const SubChunk& subChunk, std::uint64_t bytes, CdnMetrics& metrics,
                                  CdnFailure failure, fundamentals::Optional<http::HttpStatusCode> status) {
  track("download failed", [&](DownloadTracker& tracker) {
    tracker.downloadFailed(physicalDownloadIdFromContext(subChunk.context), bytes, metrics, failure, status);
  });
}

void FileDownloader::processPauseSignal() const {
  if (!pauseSignal_) return;
  pauseOutstandingRequests();
  fundamentals::waitWhenPaused(pauseSignal_, abortSignal_);
  for (const auto& request : requestFlowControl_.outstandingRequests()) request.currentState()->unpause();
}

void FileDownloader::changeOutstandingRequests(
    const char* verb,
    const std::function<void(http::HttpRequest::ProcessingState&, const std::unique_lock<std::recursive_mutex>&)>&
        change) const {
  const auto requests = requestFlowControl_.outstandingRequests();
  Logger::Info("{} requests: Trying to lock {} outstanding requests.", verb, requests.size());
  std::map<std::uint64_t, std::unique_lock<std::recursive_mutex>> locks;
  for (const auto& request : requests) locks.emplace(request.requestId(), request.currentState()->guardStates());
  Logger::Info("{} request: Locks acquired.", verb);
  for (const auto& request : requests) change(*request.currentState(), locks.at(request.requestId()));
  Logger::Info("{} request: Locks released.", verb);
}

void FileDownloader::pauseOutstandingRequests() const {
  changeOutstandingRequests("Pausing", [](auto& state, const auto& lock) { state.pause(lock); });
}

void FileDownloader::abortOutstandingRequests() const {
  changeOutstandingRequests("Aborting", [](auto& state, const auto& lock) { state.abort(lock); });
}

void FileDownloader::pause(const PhysicalDownloadId& id) {
  if (const auto state = requestStates_.at(id).lock()) state->pause();
}

void FileDownloader::unpause(const PhysicalDownloadId& id) {
  if (const auto state = requestStates_.at(id).lock()) state->unpause();
}

void FileDownloader::abort(const PhysicalDownloadId& id) {
  if (const auto state = requestStates_.at(id).lock()) state->abort();
}

void FileDownloader::sendProgressUpdate(const ProgressUpdate& update, bool final) {
  const auto now = steadyClock_.now();
  if (!final && now - lastProgressAt_ < progressInterval) return;
  emit progressEvent(update);
  lastProgressAt_ = now;
}

void FileDownloader::sendDownloadProgress(bool final) {
  fundamentals::ScopeTimer timer("FileDownloader::sendDownloadProgress");
  auto update = progress_.calculate();
  update.phase = progress_.phase();
  sendProgressUpdate(update, final);
}

}  // namespace tavrel::content_system::internals
