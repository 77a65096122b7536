#include "content_system/sub_chunk_calculator.h"

#include <algorithm>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "content_system_base/content_files.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "json/serializer.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

namespace {

std::uint64_t configuredSubChunkSize() {
  const auto path = fundamentals::constants::globalConfigurationFilePath();
  if (!file_system::fileExists(path)) return SubChunkCalculator::defaultSubChunkSize;
  Poco::SharedPtr<Poco::JSON::Object> configuration;
  if (!json::Serializer::Deserialize(configuration, path) || !configuration) {
    return SubChunkCalculator::defaultSubChunkSize;
  }
  if (!configuration->has("subChunkSize")) return SubChunkCalculator::defaultSubChunkSize;
  try {
    const auto value = configuration->get("subChunkSize");
    if (!value.isNumeric() && !value.isString()) throw Poco::BadCastException("subChunkSize");
    const auto size = value.convert<Poco::UInt32>();
    // A size of 0 would make every chunk an endless run of empty requests.
    if (size > 0) return size;
  } catch (const Poco::Exception&) {}
  service_library::Logger::Warning("Incorrect value for field 'subChunkSize' in config.json");
  return SubChunkCalculator::defaultSubChunkSize;
}

}  // namespace

SubChunkCalculator::SubChunkCalculator() : maxSubChunkSize_(configuredSubChunkSize()) {}

SubChunkCalculator::SubChunkCalculator(std::uint64_t maxSubChunkSize)
    : maxSubChunkSize_(std::max<std::uint64_t>(maxSubChunkSize, 1)) {}

SubChunkCalculator SubChunkCalculator::Legacy1MBSubChunkCalculator() { return SubChunkCalculator(1048576); }

std::uint32_t SubChunkCalculator::numberOfSubChunksInChunk(const content_system_base::FileChunk& chunk) const {
  return static_cast<std::uint32_t>((chunk.compressedSize + maxSubChunkSize_ - 1) / maxSubChunkSize_);
}

std::uint64_t SubChunkCalculator::subChunkSize(const content_system_base::FileChunk& chunk, std::uint32_t index) const {
  const std::uint64_t start = static_cast<std::uint64_t>(index) * maxSubChunkSize_;
  if (start >= chunk.compressedSize) return 0;
  return std::min(chunk.compressedSize - start, maxSubChunkSize_);
}

std::uint64_t SubChunkCalculator::subChunkOffsetInInstallLocation(const content_system_base::FileChunk& chunk,
                                                                  std::uint32_t index) const {
  return chunk.offsetInInstallLocation + static_cast<std::uint64_t>(index) * maxSubChunkSize_;
}

}  // namespace tavrel::content_system::internals
