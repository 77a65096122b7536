#pragma once
// What the newest build a product would take offers: the names of the game and its DLCs, their
// languages, the build id, whether updates are disabled, and the DLC ids.
//
//   LatestProductInfo info(names, languages, buildId, updatesDisabled, productId, dlcIds);
//   if (info.updatesDisabled()) ...

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "content_system/available_product_languages.h"
#include "fundamentals/product_id.h"

namespace tavrel::content_system {

class LatestProductInfo {
public:
  using Names = std::unordered_map<fundamentals::ProductId, std::string>;

  LatestProductInfo() = default;
  LatestProductInfo(Names names, AvailableProductLanguages languages, std::uint64_t buildId, bool updatesDisabled,
                    fundamentals::ProductId productId, std::set<fundamentals::ProductId> dlcIds)
      : names_(std::move(names)),
        languages_(std::move(languages)),
        buildId_(buildId),
        updatesDisabled_(updatesDisabled),
        productId_(std::move(productId)),
        dlcIds_(std::move(dlcIds)) {}

  const Names& names() const { return names_; }
  const AvailableProductLanguages& languages() const { return languages_; }
  std::uint64_t buildId() const { return buildId_; }
  bool updatesDisabled() const { return updatesDisabled_; }
  const fundamentals::ProductId& productId() const { return productId_; }
  const std::set<fundamentals::ProductId>& dlcIds() const { return dlcIds_; }

private:
  Names names_;
  AvailableProductLanguages languages_;
  std::uint64_t buildId_ = 0;
  bool updatesDisabled_ = false;
  fundamentals::ProductId productId_;
  std::set<fundamentals::ProductId> dlcIds_;
};

}  // namespace tavrel::content_system
