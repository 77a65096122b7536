// Replies of sub-chunk requests, retries, chunk completion and file finishing.
#include <stdexcept>

#include "compression/compression.h"
#include "content_system/cdn_metrics.h"
#include "content_system/download_request_factory.h"
#include "content_system/download_state_persistence.h"
#include "content_system/download_tracker.h"
#include "content_system/file_downloader.h"
#include "content_system/product_contents.h"
#include "content_system/secure_url_fetcher.h"
#include "content_system/secure_url_provider.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_files.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "file_system/file_system_errors.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/retry.h"
#include "fundamentals/scope_timer.h"
#include "hashing/hashing.h"
#include "problem_reporter/problem_reporter.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::ConnectionProblemError;
using content_system_base::DiskAccessError;
using content_system_base::FileChunk;
using content_system_base::PhysicalFile;
using downloader::PermanentDownloadFailureType;
using ErrorType = http::ResponseListener::ErrorType;
using service_library::Logger;

namespace {

bool isSameChunk(const FileDownloader::SubChunk& left, const FileDownloader::SubChunk& right) {
  return left.productId == right.productId && left.file == right.file && left.chunk == right.chunk;
}

}  // namespace

std::string deviceNameForErrors(const std::string& path) {
  try {
    return file_system::determineDeviceName(path);
  } catch (const std::exception&) {
    return "";
  }
}

std::unique_ptr<FileDownloader::SubChunk> FileDownloader::findAndMoveSubChunk(std::uint64_t id) {
  const auto found = downloadsInProgress_.find(id);
  if (found == downloadsInProgress_.end()) {
    Logger::Warning("Unrecognized downloadId {}", id);
    throw std::logic_error("Unrecognized downloadId");
  }
  auto subChunk = std::move(found->second);
  downloadsInProgress_.erase(found);
  return subChunk;
}

void FileDownloader::downloadInProgressResponse(std::uint64_t id, const http::HttpRequest& request,
                                                const http::HttpResponse& response,
                                                PermanentDownloadFailureType failureType, CdnMetrics& metrics) {
  fundamentals::ScopeTimer timer("FileDownloader::downloadInProgressResponse");
  const auto subChunk = findAndMoveSubChunk(id);
  auto& events = MultiCdnEventCollector::Instance();
  if (response.isSuccess()) {
    const auto received = static_cast<std::uint64_t>(response.content.size());
    Logger::ChannelInfo(productFilesDownloaderChannel,
                        "Downloaded sub-chunk {} (size {}) for file {} (size {}); downloadID {}", subChunk->index,
                        received, subChunk->file->installPathFileName(), subChunk->file->fileSize(), id);
    const auto expected = subChunkCalculator_.subChunkSize(*subChunk->chunk, subChunk->index);
    if (received == expected) {
      track("download finished", [&](DownloadTracker& tracker) {
        tracker.downloadFinished(physicalDownloadIdFromContext(subChunk->context), received, metrics);
      });
      requestFlowControl_.widen();
      const bool inMemory =
          (subChunk->generation == 2 && subChunkCalculator_.numberOfSubChunksInChunk(*subChunk->chunk) == 1) ||
          subChunk->chunk->size < subChunk->chunk->compressedSize;
      if (inMemory) {
        subChunksInMemory_[*subChunk] = std::string(response.content.constData(), response.content.size());
      } else {
        writeSubChunkToDisk(*subChunk, response);
      }
      events.subChunkDownloadFinished(subChunk->context);
      addSubChunkToChunksAwaitingCompletion(*subChunk);
      return;
    }
    Logger::Error(
        "Number of bytes received is different from expected. Received {} bytes, expected {} bytes.\n"
        "Request: {}\nResponse: {}",
        received, expected, request, response);
    events.subChunkDownloadFailed(subChunk->context, received, "Size of sub-chunk mismatch");
    trackFailure(*subChunk, received, metrics, CdnFailure::InvalidResponse);
    handleResponseWithIncorrectNumberOfBytes(*subChunk, request, metrics);
    return;
  }
  events.subChunkDownloadFailed(subChunk->context, 0, "HTTP response code '" + responseStatusText(response) + "'");
  trackFailure(*subChunk, 0, metrics, CdnFailure::ErrorResponse, response.statusCode);
  Logger::Warning("Received a response (using multiCDN) with code: {}, URL: {:uo}. Trying again",
                  responseStatusText(response), request);
  if (response.statusCode) {
    problem_reporter::legacy::ProblemReporter::Instance().receivedResponseErrorForMultiCdn(
        subChunk->productId.str(), subChunk->file->installPathFileName(), fmt::format("{:uo}", request),
        static_cast<std::int32_t>(*response.statusCode));
  }
  if (doesHttpResponseMeanExpiredSecureUrl(response.statusCode)) {
    handleExpiredSecureUrl(*subChunk, request, failureType, metrics);
  } else {
    handleErrorResponseCodeForMultiCdn(*subChunk, request, metrics);
  }
}

void FileDownloader::writeSubChunkToDisk(const SubChunk& subChunk, const http::HttpResponse& response) {
  const auto path = pathForDownloadingFile(downloadDirectory_, subChunk.productId, *subChunk.file);
  const auto offset = subChunkCalculator_.subChunkOffsetInInstallLocation(*subChunk.chunk, subChunk.index);
  if (!file_system::writeToFile(path, std::string_view(response.content.constData(), response.content.size()),
                                offset)) {
    throw DiskAccessError("Writing to file " + path + " failed.", deviceNameForErrors(path));
  }
  persistSubChunkIfAppropriate(subChunk);
}

bool FileDownloader::keepsResumeState(const PhysicalFile& file) const {
  return !(file.chunks().size() == 1 && subChunkCalculator_.numberOfSubChunksInChunk(file.chunks().front()) == 1);
}

void FileDownloader::persistSubChunkIfAppropriate(const SubChunk& subChunk) {
  if (keepsResumeState(*subChunk.file))
    downloadStatePersistence_->persistSubChunk(subChunk.productId, *subChunk.file, *subChunk.chunk, subChunk.index);
}

void FileDownloader::persistChunkIfAppropriate(const fundamentals::ProductId& productId, const PhysicalFile& file,
                                               const FileChunk& chunk) {
  if (keepsResumeState(file)) downloadStatePersistence_->persistChunk(productId, file, chunk);
}

void FileDownloader::clearChunkIfAppropriate(const fundamentals::ProductId& productId, const PhysicalFile& file,
                                             const FileChunk& chunk) {
  if (keepsResumeState(file)) downloadStatePersistence_->clearChunk(productId, file, chunk);
}

void FileDownloader::countCdnFailure(const SubChunk& subChunk) {
  const auto offset = subChunk.chunk->offsetInDownloadLocation + subChunk.index * subChunkCalculator_.maxSubChunkSize();
  const auto range =
      downloader::rangeHeaderValue(offset, subChunkCalculator_.subChunkSize(*subChunk.chunk, subChunk.index));
  secureUrlProvider_->receivedError(subChunk.productId, *subChunk.file, *subChunk.chunk, subChunk.generation, range,
                                    subChunk.context);
}

void FileDownloader::handleResponseWithIncorrectNumberOfBytes(const SubChunk& subChunk,
                                                              const http::HttpRequest& request, CdnMetrics& metrics) {
  Logger::Warning(
      "HTTP response received with incorrect number of bytes. Trying again. URL: {:uo} Target file path: {}", request,
      subChunk.file->installPathFileName());
  countCdnFailure(subChunk);
  retrySendingRequestForSubChunk(subChunk, fmt::format("{:uo}", request),
                                 PermanentDownloadFailureType::IncorrectNumberOfBytes, metrics);
}

void FileDownloader::handleExpiredSecureUrl(const SubChunk& subChunk, const http::HttpRequest& request,
                                            PermanentDownloadFailureType failureType, CdnMetrics& metrics) {
  Logger::Warning("Secure token expired for URL {:uo}", request);
  // Refused again right after fresh links: the CDN itself refuses, and must be able to leave the pool.
  if (failureType == PermanentDownloadFailureType::SecureUrlProblem) countCdnFailure(subChunk);
  secureUrlProvider_->secureUrlExpired(subChunk.generation, *subChunk.file, subChunk.productId,
                                       subChunk.chunk->downloadUrl);
  subChunk.context.chunk->clearTokens();
  retrySendingRequestForSubChunk(subChunk, fmt::format("{:uo}", request),
                                 PermanentDownloadFailureType::SecureUrlProblem, metrics);
}

void FileDownloader::handleErrorResponseCodeForMultiCdn(const SubChunk& subChunk, const http::HttpRequest& request,
                                                        CdnMetrics& metrics) {
  countCdnFailure(subChunk);
  retrySendingRequestForSubChunk(subChunk, fmt::format("{:uo}", request), PermanentDownloadFailureType::ServerError,
                                 metrics);
}

void FileDownloader::handleTimeoutOrError(const SubChunk& subChunk, const http::HttpRequest& request,
                                          CdnMetrics& metrics) {
  MultiCdnEventCollector::Instance().subChunkDownloadFailed(subChunk.context, 0, "timeout");
  Logger::Warning("Timeout occurred. Trying again. URL: {:uo} Target file path: {}, hash '{}', range: '{}'", request,
                  subChunk.file->installPathFileName(), subChunk.chunk->compressedHash,
                  downloader::requestRange(request));
  countCdnFailure(subChunk);
  retrySendingRequestForSubChunk(subChunk, fmt::format("{:uo}", request), PermanentDownloadFailureType::Timeout,
                                 metrics);
}

void FileDownloader::handleResponseError(std::uint64_t id, const http::HttpRequest& request,
                                         const std::string& filePath, PermanentDownloadFailureType failureType,
                                         const std::string& url, ErrorType error, const http::HttpResponse&,
                                         CdnMetrics& metrics) {
  const auto subChunk = findAndMoveSubChunk(id);
  auto& events = MultiCdnEventCollector::Instance();
  const auto& download = *subChunk->context.chunk->file->download;
  trackFailure(*subChunk, 0, metrics,
               error == ErrorType::Timeout                   ? CdnFailure::Timeout
               : error == ErrorType::BrokenDueToPauseOrAbort ? CdnFailure::Aborted
                                                             : CdnFailure::FailedToConnect);
  switch (error) {
    case ErrorType::Timeout:
    case ErrorType::HostNotFound:
    case ErrorType::Other:
      handleTimeoutOrError(*subChunk, request, metrics);
      return;
    case ErrorType::NotAuthorizedError:
      events.downloadFailed(download, "Not authorized error");
      subChunk->context.chunk->clearTokens();
      throw ConnectionProblemError("Unauthorised failure after trying to get the URL for the file '" + filePath + "'.");
    case ErrorType::ServerProblemError:
      events.downloadFailed(download, "Server problem error");
      subChunk->context.chunk->clearTokens();
      throw ServerProblemError("Server problem after trying to get the URL for the file '" + filePath + "'.");
    case ErrorType::ConnectionProblemError:
      events.downloadFailed(download, "Connection problem error");
      throw ConnectionProblemError("Connection failure after trying to get the URL for the file '" + filePath + "'.");
    case ErrorType::RetriesCountReached: {
      auto& reporter = problem_reporter::legacy::ProblemReporter::Instance();
      std::string cause = "download";
      if (failureType == PermanentDownloadFailureType::DecompressionError) {
        reporter.permanentDecompressionError(subChunk->productId.str(), filePath, url);
        events.downloadFailed(download, "Permanent decompression error.");
        cause = "decompression";
      } else {
        reporter.permanentDownloadFailure(subChunk->productId.str(), filePath, url, downloader::toString(failureType));
        events.downloadFailed(download, "Permanent download error.");
      }
      throw ConnectionProblemError("Retry count reached due to " + cause +
                                   " error, after trying to get the URL for the file '" + filePath + "'.");
    }
    case ErrorType::BrokenDueToPauseOrAbort:
      retrySendingRequestForSubChunk(*subChunk, fmt::format("{:uo}", request), PermanentDownloadFailureType::Timeout,
                                     metrics);
      return;
  }
}

void FileDownloader::retrySendingRequestForSubChunk(const SubChunk& subChunk, const std::string& url,
                                                    PermanentDownloadFailureType failureType, CdnMetrics& metrics) {
  requestFlowControl_.narrow();
  MultiCdnEventCollector::Instance().subChunkRetried(subChunk.context);
  track("download retried",
        [&](DownloadTracker& tracker) { tracker.downloadRetried(physicalDownloadIdFromContext(subChunk.context)); });
  sendRequestForSubChunk(subChunk.generation, subChunk.productId, *subChunk.file, *subChunk.chunk, subChunk.index,
                         subChunk.context, metrics, failureType, url);
}

void FileDownloader::addSubChunkToChunksAwaitingCompletion(const SubChunk& subChunk) {
  progress_.successfulDownload(subChunk.context.sizeInBytes);
  if (!chunksAwaitingCompletion_.insert(subChunk).second) throw std::logic_error("Duplicate SubChunk");
}

void FileDownloader::checkChunksAwaitingCompletion(CdnMetrics& metrics) {
  fundamentals::ScopeTimer timer("FileDownloader::checkChunksAwaitingCompletion");
  for (auto group = chunksAwaitingCompletion_.begin(); group != chunksAwaitingCompletion_.end();) {
    auto end = std::next(group);
    while (end != chunksAwaitingCompletion_.end() && isSameChunk(*group, *end)) ++end;
    const auto members = static_cast<std::uint32_t>(std::distance(group, end));
    if (members != subChunkCalculator_.numberOfSubChunksInChunk(*group->chunk)) {
      group = end;
      continue;
    }
    std::vector<SubChunk> subChunks(group, end);
    group = chunksAwaitingCompletion_.erase(group, end);
    gotAllSubChunksForChunk(std::move(subChunks), metrics);
  }
}

void FileDownloader::gotAllSubChunksForChunk(std::vector<SubChunk> subChunks, CdnMetrics& metrics) {
  const auto& first = subChunks.front();
  const auto path = pathForDownloadingFile(downloadDirectory_, first.productId, *first.file);
  const FileChunk chunk = *first.chunk;
  const auto generation = first.generation;
  // The parts that never touched the partial file travel with the check.
  std::vector<fundamentals::Optional<std::string>> parts;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> fileRanges;
  for (const auto& subChunk : subChunks) {
    const auto inMemory = subChunksInMemory_.find(subChunk);
    if (inMemory != subChunksInMemory_.end()) {
      parts.emplace_back(std::move(inMemory->second));
      subChunksInMemory_.erase(inMemory);
    } else {
      parts.emplace_back();
    }
    fileRanges.emplace_back(subChunkCalculator_.subChunkOffsetInInstallLocation(chunk, subChunk.index),
                            subChunkCalculator_.subChunkSize(chunk, subChunk.index));
  }
  // The inflated chunk overwrites its compressed sub-chunks in the partial file.
  if (generation != 1) clearChunkIfAppropriate(first.productId, *first.file, *first.chunk);
  Logger::ChannelInfo(productFilesDownloaderChannel, "Hashing started for file {} chunk offset {} length {}",
                      first.file->installPathFileName(), chunk.offsetInInstallLocation, chunk.compressedSize);
  auto producer = [path, chunk, generation, parts = std::move(parts),
                   fileRanges = std::move(fileRanges)](const fundamentals::AbortSignal& abort) mutable {
    ChunkOutcome outcome;
    if (generation == 1) {
      if (!hashing::verifyFilePart(path, chunk.offsetInInstallLocation, chunk.size, chunk.hash, abort))
        outcome.kind = ChunkOutcome::Kind::HashMismatch;
      return outcome;
    }
    std::string joined;
    joined.reserve(chunk.compressedSize);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i]) {
        joined += *parts[i];
        continue;
      }
      const auto part = file_system::filePartialContents(path, fileRanges[i].first, fileRanges[i].second);
      if (!part) {
        Logger::Error("Reading back from file '{}' failed.", path);
        throw DiskAccessError("Failed reading back part of chunk", deviceNameForErrors(path));
      }
      joined += *part;
    }
    if (const auto compressedMd5 = hashing::md5StringHasher(joined); compressedMd5 != chunk.compressedHash) {
      outcome.kind = ChunkOutcome::Kind::CompressedHashMismatch;
      outcome.details = fmt::format("Downloaded chunk's compressed hash ({}) doesn't match the one in manifest ({})!",
                                    compressedMd5, chunk.compressedHash);
      return outcome;
    }
    std::string inflated;
    try {
      inflated = compression::decompress(joined);
      if (inflated.size() != chunk.size) {
        throw compression::FailedDecompressionError(
            fmt::format("Decompression size does not match expected size for file {}; expected: {}; actual: {}", path,
                        chunk.size, inflated.size()));
      }
    } catch (const compression::FailedDecompressionError& error) {
      outcome.kind = ChunkOutcome::Kind::DecompressionFailed;
      outcome.details = error.message();
      return outcome;
    }
    if (!file_system::writeToFile(path, inflated, chunk.offsetInInstallLocation)) {
      Logger::Error("Writing to file '{}' failed.", path);
      throw DiskAccessError("Writing to file " + path + " failed.", deviceNameForErrors(path));
    }
    // The bytes just written are the ones checked, without reading them back.
    if (!chunk.hash.empty() && hashing::md5StringHasher(inflated) != chunk.hash) {
      Logger::Info("Hash verification failed; is {}, should be {}", hashing::md5StringHasher(inflated), chunk.hash);
      outcome.kind = ChunkOutcome::Kind::HashMismatch;
    }
    return outcome;
  };
  downloadVerifier_->runProducer<ChunkOutcome>(
      "Verify file download of chunk " + chunk.hash + " file '" + first.file->installPathFileName() + "'",
      std::move(producer),
      [this, subChunks, &metrics](ChunkOutcome&& outcome) { chunkCheckComplete(subChunks, outcome, metrics); },
      [this, subChunks, &metrics](const std::exception& error) {
        if (const auto* disk = dynamic_cast<const DiskAccessError*>(&error)) throw *disk;
        Logger::Warning("Chunk verification encountered exception {}", error.what());
        chunkCheckComplete(subChunks, ChunkOutcome{ChunkOutcome::Kind::HashMismatch, error.what()}, metrics);
      });
}

void FileDownloader::chunkCheckComplete(const std::vector<SubChunk>& subChunks, const ChunkOutcome& outcome,
                                        CdnMetrics& metrics) {
  const auto& first = subChunks.front();
  auto& events = MultiCdnEventCollector::Instance();
  switch (outcome.kind) {
    case ChunkOutcome::Kind::Verified:
      for (const auto& subChunk : subChunks) {
        track("download verified", [&](DownloadTracker& tracker) {
          tracker.downloadVerified(physicalDownloadIdFromContext(subChunk.context));
        });
      }
      events.chunkDownloadFinished(*first.context.chunk);
      Logger::ChannelInfo(productFilesDownloaderChannel, "Chunk at offset {} for file {} verified",
                          first.chunk->offsetInInstallLocation, first.file->installPathFileName());
      addChunkToFinishedDownloads(first.productId, *first.file, *first.chunk, first.context.chunk);
      persistChunkIfAppropriate(first.productId, *first.file, *first.chunk);
      return;
    case ChunkOutcome::Kind::DecompressionFailed:
      events.chunkDownloadFailed(*first.context.chunk, first.context.chunk->sizeInBytes,
                                 "Error while decompressing: " + outcome.details);
      Logger::Error("Failed to decompress chunk {} of file '{}'. Retrying by re-downloading all sub-chunks. Reason: {}",
                    first.chunk->hash, first.file->installPathFileName(), outcome.details);
      for (const auto& subChunk : subChunks)
        trackFailure(subChunk, subChunk.context.sizeInBytes, metrics, CdnFailure::FailedToUncompress);
      handleDecompressionError(subChunks, metrics);
      return;
    case ChunkOutcome::Kind::HashMismatch:
    case ChunkOutcome::Kind::CompressedHashMismatch:
      break;
  }
  Logger::Warning("Chunk at offset {} for file {} failed verification. {}", first.chunk->offsetInInstallLocation,
                  first.file->installPathFileName(), outcome.details);
  clearChunkIfAppropriate(first.productId, *first.file, *first.chunk);
  for (const auto& subChunk : subChunks)
    trackFailure(subChunk, subChunk.context.sizeInBytes, metrics, CdnFailure::CrcMismatch);
  if (++hashMismatchCount_ >= hashMismatchLimit)
    throw content_system_base::UnrecoverableHashMismatch("Hash mismatch count exceeded.");
  progress_.failedDownload(first.chunk->compressedSize);
  // Compressed bytes that do not match came wrong from the CDN: it is charged, and the retry
  // goes elsewhere.
  if (outcome.kind == ChunkOutcome::Kind::CompressedHashMismatch) {
    for (const auto& subChunk : subChunks) countCdnFailure(subChunk);
    requestChunkAgain(subChunks, PermanentDownloadFailureType::ServerError, metrics);
    return;
  }
  requestChunkAgain(subChunks, PermanentDownloadFailureType::None, metrics);
}

void FileDownloader::handleDecompressionError(const std::vector<SubChunk>& subChunks, CdnMetrics& metrics) {
  MultiCdnEventCollector::Instance().chunkRetried(*subChunks.front().context.chunk);
  for (const auto& subChunk : subChunks) {
    if (abortSignal_) continue;
    countCdnFailure(subChunk);
    retrySendingRequestForSubChunk(subChunk, "", PermanentDownloadFailureType::DecompressionError, metrics);
  }
}

void FileDownloader::requestChunkAgain(const std::vector<SubChunk>& subChunks, PermanentDownloadFailureType failureType,
                                       CdnMetrics& metrics) {
  for (const auto& subChunk : subChunks) {
    track("download retried",
          [&](DownloadTracker& tracker) { tracker.downloadRetried(physicalDownloadIdFromContext(subChunk.context)); });
    sendRequestForSubChunk(subChunk.generation, subChunk.productId, *subChunk.file, *subChunk.chunk, subChunk.index,
                           subChunk.context, metrics, failureType, "");
  }
}

void FileDownloader::addChunkToFinishedDownloads(const fundamentals::ProductId& productId, const PhysicalFile& file,
                                                 const FileChunk& chunk,
                                                 const std::shared_ptr<ChunkDownloadContext>& context) {
  progress_.successfulHashing(chunk.compressedSize);
  if (!finishedDownloads_.insert(FileAndChunk{&file, &chunk, productId, context}).second)
    throw std::logic_error("Duplicate FileAndChunk: " + chunk.toDebugString());
}

void FileDownloader::checkFinishedFiles(CdnMetrics& metrics) {
  fundamentals::ScopeTimer timer("FileDownloader::checkFinishedFiles");
  for (auto group = finishedDownloads_.begin(); group != finishedDownloads_.end();) {
    auto end = std::next(group);
    while (end != finishedDownloads_.end() && end->productId == group->productId && end->file == group->file) ++end;
    if (static_cast<std::size_t>(std::distance(group, end)) != group->file->chunks().size()) {
      group = end;
      continue;
    }
    // The resume state goes only once the move succeeded: a failed move keeps the verified chunks.
    renameCompleteFile(
        group->productId, group->file->installPathFileName(),
        dynamic_cast<const content_system_base::SupportFile*>(group->file) != nullptr,
        [this, productId = group->productId, file = group->file, &metrics] {
          downloadStatePersistence_->removeFile(productId, *file);
          if (const auto* container = dynamic_cast<const content_system_base::SmallFilesContainer*>(file))
            unpackSfcAndApplyDiffPatches(productId, *container, metrics);
          else if (const auto* patch = dynamic_cast<const content_system_base::DiffPatchFile*>(file))
            applyDiffPatch(productId, *patch, metrics);
        });
    MultiCdnEventCollector::Instance().fileDownloadFinished(*group->context->file);
    group = finishedDownloads_.erase(group, end);
  }
}

void FileDownloader::renameCompleteFile(const fundamentals::ProductId& productId, const std::string& fileName,
                                        bool supportFile, std::function<void()> onMoved) {
  const auto source = pathForDownloadingFile(downloadDirectory_, productId, fileName, supportFile);
  const auto target = pathForDownloadedFile(downloadDirectory_, productId, fileName, supportFile);
  Logger::Info("Marking file '{}' as complete.", fileName);
  fileMover_->runProducer<void*>(
      fmt::format("Rename complete file of product {} from '{}' to '{}'", productId.str(), source, target),
      [source, target](const fundamentals::AbortSignal& abort) -> void* {
        if (abort) return scheduling::OperationExecutor::NoProducerReturnValue;
        fundamentals::retry<void, file_system::FileError>("Move Downloaded File", 1, [&] {
          file_system::moveFileOrDirectory(file_system::Path(source), file_system::Path(target));
        });
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [onMoved = std::move(onMoved)](void*&&) {
        if (onMoved) onMoved();
      },
      [source](const std::exception& error) {
        throw DiskAccessError("Failed renaming file '" + source + "'", deviceNameForErrors(source), error);
      });
}

}  // namespace tavrel::content_system::internals
