#pragma once
// How much disk space an installed game takes and on which drive it lies, for the library's
// "diskSize" piece. A store release ("zarn") is measured from the installed-file records of the
// product database on every read (its own files and its DLCs', on the drive of its installation
// folder) and never stored; a release of another platform has the size its integration
// reported, stored in `DiskSizes`.
//
//   TavrelDb db("Storing external local size");
//   db.session() << DiskSizeEntity("steam_730"_grk, size, fundamentals::nullopt);
//   DiskSizeEntity installed("zarn_1207658924"_grk);
//   db.session() >> installed;                       // size and drive from the file records
//   auto all = allDiskSizes(db.session());           // every release at once, two statements

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::product_storage {

class DiskSizeEntity : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Both throw `TracedError` for a key that is neither the store's nor another platform's.
  explicit DiskSizeEntity(fundamentals::GameReleaseKey key);
  DiskSizeEntity(fundamentals::GameReleaseKey key, fundamentals::Optional<std::uint64_t> diskSize,
                 fundamentals::Optional<std::string> diskDrive);
  DiskSizeEntity(const DiskSizeEntity&) = default;

  const fundamentals::GameReleaseKey& key() const { return key_; }
  const fundamentals::Optional<std::uint64_t>& diskSize() const { return diskSize_; }
  const fundamentals::Optional<std::string>& diskDrive() const { return diskDrive_; }

  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Only releases of other platforms are stored: a store release answers `InvalidData`.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Nothing for a store release or a key without a row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  // Never true for a store release.
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  // Announces the changed local size of the release.
  void entityChanged() const override;

  Outcome retrieveForZarn(sql_fundamentals::DatabaseSession& session);
  // Callers test `exists` first: a key without a row fails.
  Outcome retrieveForExternal(sql_fundamentals::DatabaseSession& session);
  Outcome storeForExternal(sql_fundamentals::DatabaseSession& session) const;

  static void validateKey(const fundamentals::GameReleaseKey& key);

  friend bool operator==(const DiskSizeEntity& left, const DiskSizeEntity& right) {
    return left.key_ == right.key_ && left.diskSize_ == right.diskSize_ && left.diskDrive_ == right.diskDrive_;
  }

private:
  fundamentals::GameReleaseKey key_;
  fundamentals::Optional<std::uint64_t> diskSize_;
  fundamentals::Optional<std::string> diskDrive_;
};

// Every installed store release with recorded files (a base product and its installed DLCs as
// one entry of the base product) and every stored release of another platform.
std::unordered_map<fundamentals::GameReleaseKey, DiskSizeEntity> allDiskSizes(
    sql_fundamentals::DatabaseSession& session);

}  // namespace tavrel::product_storage
