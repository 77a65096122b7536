#include "offline_products/file_hash_db.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include "compression/compression.h"
#include "content_system/product_contents.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "fundamentals/product_id.h"
#include "offline_products/install_product_debug_channel.h"
#include "service_library/logger.h"

namespace tavrel::offline_products {

using service_library::Logger;

namespace {

constexpr std::size_t hashDbHeaderSize = 12;
constexpr std::size_t hashDbPathSize = 1024;
constexpr std::size_t hashDbEntrySize = hashDbPathSize + 32;

bool leavesGameFolder(const std::string& prepared) {
  const auto normal = std::filesystem::path(prepared).lexically_normal();
  return !normal.empty() && *normal.begin() == "..";
}

const std::regex& hashDbPathPattern() {
  static const std::regex pattern(R"(.*zarngame-([0-9]+)\.hashdb)", std::regex::ECMAScript | std::regex::icase);
  return pattern;
}

}  // namespace

std::string internals::prepareHashDbPath(const std::string& path) {
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  text.erase(0, text.find_first_not_of('/') == std::string::npos ? text.size() : text.find_first_not_of('/'));
  try {
    return file_system::normalizeCase(Poco::Path(text, Poco::Path::PATH_NATIVE).toString());
  } catch (const Poco::Exception&) {
    Logger::Error("Invalid path '{}' encountered for Content System file.", path);
    return {};
  }
}

bool FileHashDb::import(const std::string& path) {
  if (path.empty()) {
    Logger::Warning("Could not import file hashes from file, because path to file is empty.");
    return false;
  }
  if (!file_system::fileExists(file_system::Path(path))) {
    Logger::Warning("Could not import file hashes from file, because file '{}' does not exist.", path);
    return false;
  }
  std::ostringstream extracted;
  if (!compression::zip_algorithms::uncompressAsOneFileToStream(path, extracted)) {
    Logger::Warning("Failed to extract hashdb file: {}.", path);
    return false;
  }
  const std::string data = extracted.str();
  std::int32_t count = 0;
  if (data.size() >= hashDbHeaderSize) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + 8);
    count = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
        (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24));
  }
  if (count <= 0) {
    Logger::Error("Header of hashdb file contains an entry count of {}, which is expected to be greater than 0.",
                  count);
    Logger::Warning("Could not convert extracted stream to map while importing hashdb file '{}'.", path);
    return false;
  }

  std::map<std::string, std::string> read;
  for (std::size_t offset = hashDbHeaderSize; offset + hashDbEntrySize <= data.size(); offset += hashDbEntrySize) {
    const char* entry = data.data() + offset;
    const std::string entryPath(entry, strnlen(entry, hashDbPathSize));
    const std::string hash(entry + hashDbPathSize, 32);
    const std::string prepared = entryPath.empty() ? std::string() : internals::prepareHashDbPath(entryPath);
    // A path that climbs out of the game folder would answer for a file elsewhere.
    if (prepared.empty() || leavesGameFolder(prepared)) {
      Logger::ChannelWarning(installProductDebugChannel,
                             "Ignoring hashdb entry because the path '{}' or hash '{}' is empty.", entryPath, hash);
      continue;
    }
    read[prepared] = hash;
    Logger::ChannelInfo(installProductDebugChannel, "Added file '{}' with hash '{}'.", prepared, hash);
  }
  if (read.size() != static_cast<std::size_t>(count)) {
    Logger::Warning("Problem reading hashdb file: only {} files were read, while the file contains {} entries.",
                    read.size(), count);
  }
  for (auto& [key, hash] : read) hashes_[key] = std::move(hash);
  return true;
}

fundamentals::Optional<std::string> FileHashDb::fileHash(const std::string& relativePath) const {
  if (hashes_.empty()) return {};
  const auto found = hashes_.find(internals::prepareHashDbPath(relativePath));
  if (found == hashes_.end()) return {};
  return found->second;
}

std::unordered_map<fundamentals::GameReleaseKey, FileHashDb> importProductHashDbs(
    const std::string& folder, const fundamentals::AbortSignal& abort) {
  std::unordered_map<fundamentals::GameReleaseKey, FileHashDb> tables;
  for (const auto& file : file_system::findFiles(file_system::Path(folder), "zarngame-*.hashdb",
                                                 file_system::FindFilesPolicy::TopDirectoryOnly, 0)) {
    if (abort) return {};
    FileHashDb table;
    table.import(file.string());
    std::smatch match;
    if (!std::regex_match(file.string(), match, hashDbPathPattern())) {
      throw error_handling::TracedError(fmt::format("File path '{}' does not match a hash DB path", file.string()));
    }
    tables.emplace(fundamentals::GameReleaseKey(fundamentals::ProductId(match[1].str())), std::move(table));
  }
  return tables;
}

content_system::ProductContents synthesizeProductContentsFromHashDbs(
    const fundamentals::GameReleaseKey& baseKey,
    const std::unordered_map<fundamentals::GameReleaseKey, FileHashDb>& tables,
    const fundamentals::AbortSignal& abort) {
  const fundamentals::ProductId baseId(baseKey);
  const auto emptyContents = [&baseId] {
    return content_system::ProductContents(baseId, 0, fundamentals::constants::content_system::latestFormatGeneration,
                                           fundamentals::nullopt);
  };
  auto contents = emptyContents();
  for (const auto& [key, table] : tables) {
    if (abort) return emptyContents();
    const fundamentals::ProductId owner = key == baseKey ? baseId : fundamentals::ProductId(key);
    for (const auto& [path, md5] : table.allFileHashes()) {
      contents.addGameContent(owner, std::make_unique<content_system_base::GameFile>(path, md5));
    }
  }
  return contents;
}

}  // namespace tavrel::offline_products
