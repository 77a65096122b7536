#pragma once
// `AvailableProductLanguages` names the product and, when one is chosen, the build whose
// languages a page may offer for an installation, and, once the build's repository was read,
// the languages of the base product and of each DLC.
//
//   AvailableProductLanguages languages(ProductId("1207658924"), fundamentals::nullopt);
//   languages.productId();    // "1207658924"
//   languages.buildId();      // empty: no build chosen
//   AvailableProductLanguages read(base, buildId, {{base, {Language("en-US")}}});
//   read.store(session);                                        // one "AvailableLanguages" row each
//   AvailableProductLanguages(base, fundamentals::nullopt).remove(session);

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "fundamentals/language.h"

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::content_system {

class AvailableProductLanguages {
public:
  AvailableProductLanguages() = default;
  using Languages = std::map<fundamentals::ProductId, std::set<fundamentals::language::Language>>;

  AvailableProductLanguages(fundamentals::ProductId productId, fundamentals::Optional<std::uint64_t> buildId,
                            Languages languages = {})
      : productId_(std::move(productId)), buildId_(buildId), languages_(std::move(languages)) {}

  const fundamentals::ProductId& productId() const { return productId_; }
  const fundamentals::Optional<std::uint64_t>& buildId() const { return buildId_; }
  const Languages& languages() const { return languages_; }

  // One row per product and language under the build id (NULL when none); rows that exist stay.
  // Throws `sql_fundamentals::GeneralDatabaseError` for an empty base product id.
  void store(sql_fundamentals::DatabaseSession& session) const;
  // Deletes the rows of the base product and of its DLCs under the build id (or a NULL one).
  void remove(sql_fundamentals::DatabaseSession& session) const;

  friend bool operator==(const AvailableProductLanguages&, const AvailableProductLanguages&) = default;

private:
  fundamentals::ProductId productId_;
  fundamentals::Optional<std::uint64_t> buildId_;
  Languages languages_;
};

}  // namespace tavrel::content_system
