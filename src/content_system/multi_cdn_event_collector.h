#pragma once
// The multi-CDN event log: one log line on the channel "MultiCdn" for every step of a content
// download and every CDN decision, so that the trace of one download can be cut out of the log
// and analysed per CDN. Contexts carry the fields of each level down to the sub-chunk; the
// chunk context also caches the chunk's signed URL tokens.
//
//   auto& events = MultiCdnEventCollector::Instance();
//   auto download = events.downloadStarted(productId);             // "downloadId" 1, 2, ...
//   auto file = events.fileDownloadPlanned(download, "bin/game", compressedSize, chunkCount);
//   auto chunk = events.chunkDownloadPlanned(file, chunk.compressedSize, 0, subChunkCount);
//   auto subChunk = events.subChunkDownloadStarted(chunk, size, 0);
//   events.subChunkCdnChosen(subChunk, "edge-a");
//
// Each line reads "MultiCDNEventLog: {\n\t\"key\" : \"value\",\n...}\n" with the keys sorted.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "content_system/chunk_token.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"

namespace tavrel::content_system {

inline constexpr const char* multiCdnChannel = "MultiCdn";

namespace internals {

namespace multi_cdn {
struct CdnData;
}

using EventFields = std::map<std::string, std::string>;

struct DownloadContext {
  std::uint32_t id;
  fundamentals::ProductId productId;

  void addFields(EventFields& fields, const std::string& eventType) const;
};

struct FileDownloadContext {
  std::shared_ptr<const DownloadContext> download;
  std::uint64_t sizeInBytes;
  std::string path;
  std::uint32_t chunks;

  void addFields(EventFields& fields, const std::string& eventType) const;
};

class ChunkDownloadContext {
public:
  using TokenGenerator = std::function<fundamentals::Optional<ChunkToken>()>;

  ChunkDownloadContext(std::shared_ptr<const FileDownloadContext> file, std::uint64_t sizeInBytes, std::uint64_t id,
                       std::uint32_t subchunks);

  // A cached token of the CDN that has not expired, or a new one from `generator` (which may be
  // empty); logs "chunkTokenReused", "chunkTokenNotPresent", "chunkTokenExpired" and
  // "chunkTokenGenerated" events.
  fundamentals::Optional<ChunkToken> makeToken(const std::shared_ptr<const multi_cdn::CdnData>& cdn,
                                               const TokenGenerator& generator);
  // The CDN reported an expired link: the next request signs again.
  void clearTokens();

  void addFields(EventFields& fields, const std::string& eventType) const;

  const std::shared_ptr<const FileDownloadContext> file;
  const std::uint64_t sizeInBytes;
  const std::uint64_t id;
  const std::uint32_t subchunks;

private:
  void logTokenEvent(const std::string& eventType, EventFields fields) const;

  std::mutex tokensMutex_;
  // By the CDN's endpoint name.
  std::map<std::string, ChunkToken> tokens_;
};

struct SubChunkDownloadContext {
  std::shared_ptr<ChunkDownloadContext> chunk;
  std::uint64_t sizeInBytes;
  std::uint64_t id;

  void addFields(EventFields& fields, const std::string& eventType) const;
};

// The text of one event line.
std::string formatEventLine(const EventFields& fields);

class MultiCdnEventCollector : private fundamentals::Singleton<MultiCdnEventCollector, std::mutex> {
  friend class fundamentals::Singleton<MultiCdnEventCollector, std::mutex>;

public:
  using fundamentals::Singleton<MultiCdnEventCollector, std::mutex>::Instance;

  std::shared_ptr<const DownloadContext> downloadStarted(const fundamentals::ProductId& productId);
  void downloadFinished(const DownloadContext& context) const;
  void downloadFailed(const DownloadContext& context, const std::string& reason) const;

  std::shared_ptr<const FileDownloadContext> fileDownloadPlanned(const std::shared_ptr<const DownloadContext>& download,
                                                                 const std::string& path, std::uint64_t size,
                                                                 std::uint64_t chunks) const;
  void fileDownloadFinished(const FileDownloadContext& context) const;
  void fileDownloadFailed(const FileDownloadContext& context, std::uint64_t downloadedSize,
                          const std::string& reason) const;

  std::shared_ptr<ChunkDownloadContext> chunkDownloadPlanned(const std::shared_ptr<const FileDownloadContext>& file,
                                                             std::uint64_t size, std::uint64_t id,
                                                             std::uint32_t subchunks) const;
  void chunkDownloadFinished(const ChunkDownloadContext& context) const;
  void chunkDownloadFailed(const ChunkDownloadContext& context, std::uint64_t downloadedBytes,
                           const std::string& reason) const;
  void chunkRetried(const ChunkDownloadContext& context) const;
  // Only the download-level keys.
  void chunkDownloadSkipped(const ChunkDownloadContext& context) const;

  SubChunkDownloadContext subChunkDownloadStarted(const std::shared_ptr<ChunkDownloadContext>& chunk,
                                                  std::uint64_t size, std::uint64_t id) const;
  void subChunkDownloadSkipped(const SubChunkDownloadContext& context) const;
  void subChunkDownloadFinished(const SubChunkDownloadContext& context) const;
  void subChunkDownloadFailed(const SubChunkDownloadContext& context, std::uint64_t downloadedBytes,
                              const std::string& reason) const;
  void subChunkCdnChosen(const SubChunkDownloadContext& context, const std::string& cdn) const;
  void cdnRemoved(const SubChunkDownloadContext& context, const std::string& cdn, const std::string& reason) const;
  void subChunkRetried(const SubChunkDownloadContext& context) const;

private:
  MultiCdnEventCollector() = default;

  std::mutex mutex_;
  std::uint32_t nextDownloadId_ = 1;
};

}  // namespace internals
}  // namespace tavrel::content_system
