#pragma once
// Hash databases of a game folder ("zarngame-<product id>.hashdb"): zipped tables of file
// paths and MD5 hashes that spare hashing the files they list.
//
//   FileHashDb table;
//   table.import(resources + "/zarngame-42.hashdb");            // false when unreadable
//   if (auto md5 = table.fileHash("bin/game")) use(*md5);
//   auto tables = importProductHashDbs(resources, abort);       // by release key
//   auto contents = synthesizeProductContentsFromHashDbs(baseKey, tables, abort);

#include <map>
#include <string>
#include <unordered_map>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals {
class AbortSignal;
}

namespace tavrel::content_system {
class ProductContents;
}

namespace tavrel::offline_products {

class FileHashDb {
public:
  // Adds the archive's entries, later hashes replacing earlier ones; true when the archive
  // was read. Entries that are empty or whose path leaves the game folder are skipped.
  bool import(const std::string& path);
  fundamentals::Optional<std::string> fileHash(const std::string& relativePath) const;
  const std::map<std::string, std::string>& allFileHashes() const { return hashes_; }

private:
  std::map<std::string, std::string> hashes_;
};

// Every hash database directly in `folder`; empty when aborted. Throws `TracedError` for a
// hash database whose name carries no product id.
std::unordered_map<fundamentals::GameReleaseKey, FileHashDb> importProductHashDbs(
    const std::string& folder, const fundamentals::AbortSignal& abort);

// Contents made from the tables alone: the base key's table gives base game files, every other
// table game files of that DLC. Empty contents when aborted.
content_system::ProductContents synthesizeProductContentsFromHashDbs(
    const fundamentals::GameReleaseKey& baseKey,
    const std::unordered_map<fundamentals::GameReleaseKey, FileHashDb>& tables, const fundamentals::AbortSignal& abort);

namespace internals {
// The table key of a path: "/" separators, no leading "/", letter case folded where the file
// system ignores it; empty when the path cannot be parsed.
std::string prepareHashDbPath(const std::string& path);
}  // namespace internals

}  // namespace tavrel::offline_products
