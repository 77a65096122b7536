#pragma once
// The installation part of a product's configuration: which DLCs are installed together with
// the base game, by a product-wide default and, for single DLCs, a value of their own.
//
//   auto rules = InstallationConfiguration::fromJson(baseId, *document.get<json::Object>("installation"));
//   if (rules.shouldInstallDlcWithBaseGame(dlcId)) select(dlcId);
//   db.session() << rules;                    // writes only what changed
//
// A DLC belongs to one base product: storing a configuration that lists a DLC stored under
// another base moves the DLC's row to this one.

#include <iosfwd>
#include <map>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::product_management {

class InstallationConfiguration : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;
  using DlcRules = std::map<fundamentals::ProductId, fundamentals::Optional<bool>>;

  // An absent default counts as true. Throws `TracedError` for an empty product id.
  InstallationConfiguration(fundamentals::ProductId productId, fundamentals::Optional<bool> installDlcsWithBaseGame,
                            DlcRules dlcs);

  // From the "installation" object: "dlcs" (required array of {productId, installWithBaseGame?})
  // and "installDlcsWithBaseGame" (optional). The first element of a DLC wins; an element with
  // an empty id is logged and skipped. Throws `JsonError` for a malformed object.
  static InstallationConfiguration fromJson(const fundamentals::ProductId& productId, const json::Object& installation);

  // The DLC's own value when it has one, else the product-wide default.
  bool shouldInstallDlcWithBaseGame(const fundamentals::ProductId& dlcId) const;

  const fundamentals::ProductId& productId() const { return productId_; }
  bool installDlcsWithBaseGame() const { return installDlcsWithBaseGame_; }
  const DlcRules& dlcs() const { return dlcs_; }

  // `MissingEntity` (fields unchanged) without a configuration row.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // The DLC rows go with the configuration row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const InstallationConfiguration& left, const InstallationConfiguration& right);

private:
  fundamentals::ProductId productId_;
  bool installDlcsWithBaseGame_ = true;
  DlcRules dlcs_;
};

// "Installation config for '{id}': installDlcsWithBaseGame={}, dlcs=('{dlc}': installWithBaseGame=... | ...)".
std::ostream& operator<<(std::ostream& stream, const InstallationConfiguration& configuration);

}  // namespace tavrel::product_management

template <>
struct fmt::formatter<tavrel::product_management::InstallationConfiguration> : fmt::formatter<std::string_view> {
  auto format(const tavrel::product_management::InstallationConfiguration& configuration, format_context& context) const
      -> decltype(context.out());
};
