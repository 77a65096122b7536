#include "content_system/multi_cdn_event_collector.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "content_system/cdn_data.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using service_library::Logger;

namespace {

// As a stream prints a pointer: "0x" and hexadecimal.
std::string currentThreadText() {
  std::ostringstream stream;
  stream << "0x" << std::hex << std::hash<std::thread::id>{}(std::this_thread::get_id());
  return stream.str();
}

void writeEvent(const EventFields& fields) {
  if (!Logger::IsChannelEnabled(multiCdnChannel)) return;
  Logger::ChannelInfo(multiCdnChannel, "{}", formatEventLine(fields));
}

template <typename Context>
void logEvent(const Context& context, const std::string& eventType, EventFields fields = {}) {
  context.addFields(fields, eventType);
  writeEvent(fields);
}

}  // namespace

std::string formatEventLine(const EventFields& fields) {
  std::string text = "MultiCDNEventLog: {\n";
  bool first = true;
  for (const auto& [key, value] : fields) {
    if (!first) text += ",\n";
    first = false;
    text += "\t\"" + key + "\" : \"" + value + "\"";
  }
  return text + "}\n";
}

void DownloadContext::addFields(EventFields& fields, const std::string& eventType) const {
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  fields.emplace("timestamp", std::to_string(now.count()));
  fields.emplace("downloadId", std::to_string(id));
  fields.emplace("eventType", eventType);
  fields.emplace("productId", productId.str());
  fields.emplace("threadId", currentThreadText());
}

void FileDownloadContext::addFields(EventFields& fields, const std::string& eventType) const {
  fields.emplace("file.sizeInBytes", std::to_string(sizeInBytes));
  fields.emplace("file.path", path);
  fields.emplace("file.chunks", std::to_string(chunks));
  download->addFields(fields, eventType);
}

ChunkDownloadContext::ChunkDownloadContext(std::shared_ptr<const FileDownloadContext> file, std::uint64_t sizeInBytes,
                                           std::uint64_t id, std::uint32_t subchunks)
    : file(std::move(file)), sizeInBytes(sizeInBytes), id(id), subchunks(subchunks) {}

void ChunkDownloadContext::addFields(EventFields& fields, const std::string& eventType) const {
  fields.emplace("chunk.sizeInBytes", std::to_string(sizeInBytes));
  fields.emplace("chunk.id", std::to_string(id));
  fields.emplace("chunk.subchunks", std::to_string(subchunks));
  file->addFields(fields, eventType);
}

void ChunkDownloadContext::logTokenEvent(const std::string& eventType, EventFields fields) const {
  logEvent(*this, eventType, std::move(fields));
}

fundamentals::Optional<ChunkToken> ChunkDownloadContext::makeToken(const std::shared_ptr<const multi_cdn::CdnData>& cdn,
                                                                   const TokenGenerator& generator) {
  std::lock_guard lock(tokensMutex_);
  const auto& name = cdn->endpointName;
  if (const auto cached = tokens_.find(name); cached != tokens_.end()) {
    if (!cached->second.isExpired()) {
      logTokenEvent("chunkTokenReused", {{"cdnName", name}});
      return cached->second;
    }
    logTokenEvent("chunkTokenExpired", {{"cdnName", name}});
    tokens_.erase(cached);
  } else {
    logTokenEvent("chunkTokenNotPresent", {{"cdnName", name}});
  }
  auto token = generator();
  if (token) {
    tokens_.emplace(name, *token);
    logTokenEvent("chunkTokenGenerated", {{"cdnName", name}});
  }
  return token;
}

void ChunkDownloadContext::clearTokens() {
  std::lock_guard lock(tokensMutex_);
  tokens_.clear();
  logTokenEvent("chunkTokensCleared", {});
}

void SubChunkDownloadContext::addFields(EventFields& fields, const std::string& eventType) const {
  fields.emplace("subChunk.sizeInBytes", std::to_string(sizeInBytes));
  fields.emplace("subChunk.id", std::to_string(id));
  chunk->addFields(fields, eventType);
}

std::shared_ptr<const DownloadContext> MultiCdnEventCollector::downloadStarted(
    const fundamentals::ProductId& productId) {
  std::lock_guard lock(mutex_);
  auto context = std::make_shared<const DownloadContext>(DownloadContext{nextDownloadId_++, productId});
  logEvent(*context, "downloadStarted");
  return context;
}

void MultiCdnEventCollector::downloadFinished(const DownloadContext& context) const {
  logEvent(context, "downloadFinished");
}

void MultiCdnEventCollector::downloadFailed(const DownloadContext& context, const std::string& reason) const {
  logEvent(context, "downloadFailed", {{"reason", reason}});
}

std::shared_ptr<const FileDownloadContext> MultiCdnEventCollector::fileDownloadPlanned(
    const std::shared_ptr<const DownloadContext>& download, const std::string& path, std::uint64_t size,
    std::uint64_t chunks) const {
  auto context = std::make_shared<const FileDownloadContext>(
      FileDownloadContext{download, size, path, static_cast<std::uint32_t>(chunks)});
  logEvent(*context, "fileDownloadPlanned");
  return context;
}

void MultiCdnEventCollector::fileDownloadFinished(const FileDownloadContext& context) const {
  logEvent(context, "fileDownloadFinished");
}

void MultiCdnEventCollector::fileDownloadFailed(const FileDownloadContext& context, std::uint64_t downloadedSize,
                                                const std::string& reason) const {
  logEvent(context, "fileDownloadFailed", {{"downloadedSize", std::to_string(downloadedSize)}, {"failReason", reason}});
}

std::shared_ptr<ChunkDownloadContext> MultiCdnEventCollector::chunkDownloadPlanned(
    const std::shared_ptr<const FileDownloadContext>& file, std::uint64_t size, std::uint64_t id,
    std::uint32_t subchunks) const {
  auto context = std::make_shared<ChunkDownloadContext>(file, size, id, subchunks);
  logEvent(*context, "chunkDownloadPlanned");
  return context;
}

void MultiCdnEventCollector::chunkDownloadFinished(const ChunkDownloadContext& context) const {
  logEvent(context, "chunkDownloadFinished");
}

void MultiCdnEventCollector::chunkDownloadFailed(const ChunkDownloadContext& context, std::uint64_t downloadedBytes,
                                                 const std::string& reason) const {
  logEvent(context, "chunkDownloadFailed", {{"downloadedBytes", std::to_string(downloadedBytes)}, {"reason", reason}});
}

void MultiCdnEventCollector::chunkRetried(const ChunkDownloadContext& context) const {
  logEvent(context, "chunkRetried");
}

void MultiCdnEventCollector::chunkDownloadSkipped(const ChunkDownloadContext& context) const {
  logEvent(*context.file->download, "chunkDownloadSkipped");
}

SubChunkDownloadContext MultiCdnEventCollector::subChunkDownloadStarted(
    const std::shared_ptr<ChunkDownloadContext>& chunk, std::uint64_t size, std::uint64_t id) const {
  SubChunkDownloadContext context{chunk, size, id};
  logEvent(context, "subChunkDownloadStarted");
  return context;
}

void MultiCdnEventCollector::subChunkDownloadSkipped(const SubChunkDownloadContext& context) const {
  logEvent(context, "subChunkDownloadSkipped");
}

void MultiCdnEventCollector::subChunkDownloadFinished(const SubChunkDownloadContext& context) const {
  logEvent(context, "subChunkDownloadFinished");
}

void MultiCdnEventCollector::subChunkDownloadFailed(const SubChunkDownloadContext& context,
                                                    std::uint64_t downloadedBytes, const std::string& reason) const {
  logEvent(context, "subChunkDownloadFailed",
           {{"downloadedBytes", std::to_string(downloadedBytes)}, {"reason", reason}});
}

void MultiCdnEventCollector::subChunkCdnChosen(const SubChunkDownloadContext& context, const std::string& cdn) const {
  logEvent(context, "subChunkCdnChoosen", {{"cdn", cdn}});
}

void MultiCdnEventCollector::cdnRemoved(const SubChunkDownloadContext& context, const std::string& cdn,
                                        const std::string& reason) const {
  logEvent(context, "cdnRemoved", {{"cdnId", cdn}, {"failReason", reason}});
}

void MultiCdnEventCollector::subChunkRetried(const SubChunkDownloadContext& context) const {
  logEvent(context, "subChunkRetried");
}

}  // namespace tavrel::content_system::internals
