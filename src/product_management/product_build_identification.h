#pragma once
// `ProductBuildIdentification` names a build of a base product with what comes with it: build,
// latest imported build, DLCs, language and branch. `ProductModificationTarget` is the record
// of the build and folder that an install, update or repair is heading for.
//
//   ProductBuildIdentification build(productId, buildId, {dlcId}, Language("en-US"), fundamentals::nullopt,
//                                    fundamentals::nullopt);
//   db.session() << ProductModificationTarget(build, "/Games/Title");   // announces "ProductChanged"
//   ProductModificationTarget target(productId);
//   db.session() >> target;

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>
#include <utility>

#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::product_management {

struct ProductBuildIdentification {
  // No build, no DLCs, unknown language, no branch.
  explicit ProductBuildIdentification(fundamentals::ProductId productId);
  ProductBuildIdentification(fundamentals::ProductId productId, fundamentals::Optional<std::uint64_t> buildId,
                             std::set<fundamentals::ProductId> dlcs, fundamentals::language::Language language,
                             fundamentals::Optional<std::string> branch,
                             fundamentals::Optional<std::uint64_t> latestBuildId);

  friend bool operator==(const ProductBuildIdentification&, const ProductBuildIdentification&) = default;

  fundamentals::ProductId productId;
  fundamentals::Optional<std::uint64_t> buildId;
  // The latest build imported for the product; absent when none.
  fundamentals::Optional<std::uint64_t> latestBuildId;
  std::set<fundamentals::ProductId> dlcs;
  fundamentals::language::Language language;
  // Absent for the default branch.
  fundamentals::Optional<std::string> branch;
};

bool isUnknownLanguage(const fundamentals::language::Language& language);

// "productId '1' (language 'English' buildId '5' latestBuildId '0' branch '(none)' dlcs '2 3')".
std::ostream& operator<<(std::ostream& stream, const ProductBuildIdentification& build);
std::string toString(const ProductBuildIdentification& build);

class ProductModificationTarget : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // An empty target of the product: the key of a read.
  explicit ProductModificationTarget(fundamentals::ProductId productId);
  ProductModificationTarget(ProductBuildIdentification productBuild, std::string installationPath);

  // The latest build id is neither stored nor read.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Refuses a target without a build id or with the unknown language (`InvalidData`). The rows
  // of DLCs the stored target had and this one lacks are removed.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Removes the rows of the product and of its DLCs.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  // Announces "ProductChanged" for the product.
  void entityChanged() const override;

  // Equal builds, and folders naming the same path.
  friend bool operator==(const ProductModificationTarget& left, const ProductModificationTarget& right);

  ProductBuildIdentification productBuild;
  std::string installationPath;
};

// "{build}, installation path='{path}'".
std::ostream& operator<<(std::ostream& stream, const ProductModificationTarget& target);

}  // namespace tavrel::product_management
