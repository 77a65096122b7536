#include "product_management/overlay_configuration.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "json/object.h"
#include "product_management/product_rows.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* overlayJsonContext = "Overlay configuration";
constexpr const char* emptyOverlayProductIdMessage = "Product ID is empty";

}  // namespace

OverlayConfiguration::OverlayConfiguration(ProductId productId) : productId_(std::move(productId)) {}

OverlayConfiguration::OverlayConfiguration(ProductId productId, bool isSupported,
                                           OverlayInjectionMethod injectionMethod, std::set<OverlayFlag> flags)
    : productId_(std::move(productId)),
      isSupported_(isSupported),
      injectionMethod_(std::move(injectionMethod)),
      flags_(std::move(flags)) {
  if (productId_.empty()) throw error_handling::TracedError("Overlay configuration's product ID may not be empty");
}

OverlayConfiguration::OverlayConfiguration(ProductId productId, const json::Object& overlay)
    : OverlayConfiguration(
          std::move(productId), overlay.get<bool>("supported", overlayJsonContext),
          OverlayInjectionMethod(overlay.get<fundamentals::Optional<std::string>>("injection", overlayJsonContext)
                                     .value_or(defaultOverlayInjectionMethod)),
          extractFlags(overlay)) {}

std::set<OverlayFlag> extractFlags(const json::Object& overlay) {
  std::set<OverlayFlag> flags;
  if (overlay.isNull("flags")) return flags;
  for (auto& text : overlay.get<json::Array<std::string>>("flags", overlayJsonContext).values()) {
    flags.emplace(std::move(text));
  }
  return flags;
}

OverlayConfiguration::Outcome OverlayConfiguration::retrieve(DatabaseSession& session) {
  if (productId_.empty()) return {DatabaseOperationResult::InvalidData, emptyOverlayProductIdMessage};
  const auto productNumber = productId_.asNumber();
  ReadStatement statement(session);
  statement >> "SELECT isSupported, injectionMethod FROM OverlayConfiguration WHERE productId = :productId;",
      keywords::bind(productNumber, "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("OverlayConfiguration for product '{}' is missing", productId_)};
  }
  const bool isSupported = sql_fundamentals::readColumn<bool>(rows.row(0), "isSupported");
  auto method = sql_fundamentals::readColumn<std::string>(rows.row(0), "injectionMethod");
  ReadStatement flagStatement(session);
  flagStatement >> "SELECT flag FROM OverlayConfigurationFlags WHERE productId = :productId;",
      keywords::bind(productNumber, "productId"), keywords::now;
  std::set<OverlayFlag> flags;
  for (const auto& row : flagStatement.records()) flags.emplace(sql_fundamentals::readColumn<std::string>(row, "flag"));
  *this = OverlayConfiguration(productId_, isSupported, OverlayInjectionMethod(std::move(method)), std::move(flags));
  return {DatabaseOperationResult::Retrieved, {}};
}

OverlayConfiguration::Outcome OverlayConfiguration::store(DatabaseSession& session) const {
  if (productId_.empty()) return {DatabaseOperationResult::InvalidData, emptyOverlayProductIdMessage};
  const bool existed = exists(session);
  std::vector<OverlayFlag> removedFlags;
  if (existed) {
    OverlayConfiguration stored(productId_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    std::set_difference(stored.flags_.begin(), stored.flags_.end(), flags_.begin(), flags_.end(),
                        std::back_inserter(removedFlags));
  }
  const auto productNumber = productId_.asNumber();
  WriteStatement(session) << "INSERT INTO OverlayConfiguration (productId, isSupported, injectionMethod) "
                             "VALUES (:productId, :isSupported, :injectionMethod) ON CONFLICT (productId) DO UPDATE "
                             "SET isSupported = excluded.isSupported, injectionMethod = excluded.injectionMethod;",
      keywords::bind(productNumber, "productId"), keywords::bind(isSupported_, "isSupported"),
      keywords::bind(injectionMethod_.str(), "injectionMethod"), keywords::now;
  for (const auto& flag : flags_) {
    WriteStatement(session) << "INSERT OR IGNORE INTO OverlayConfigurationFlags (productId, flag) "
                               "VALUES (:productId, :flag);",
        keywords::bind(productNumber, "productId"), keywords::bind(flag.str(), "flag"), keywords::now;
  }
  std::vector<Poco::Data::AbstractBinding::Ptr> removed;
  for (const auto& flag : removedFlags) removed.push_back(keywords::bind(flag.str()));
  internals::deleteProductRowsWith(session, "OverlayConfigurationFlags", "productId", productId_, "flag", removed);
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void OverlayConfiguration::remove(DatabaseSession& session) const {
  internals::deleteProductRows(session, "OverlayConfiguration", "productId", productId_);
}

bool OverlayConfiguration::exists(DatabaseSession& session) const {
  return internals::hasProductRows(session, "OverlayConfiguration", "productId", productId_);
}

bool operator==(const OverlayConfiguration& left, const OverlayConfiguration& right) {
  return left.productId_ == right.productId_ && left.isSupported_ == right.isSupported_ &&
         left.injectionMethod_ == right.injectionMethod_ && left.flags_ == right.flags_;
}

std::ostream& operator<<(std::ostream& stream, const OverlayConfiguration& configuration) {
  std::vector<std::string> flags;
  for (const auto& flag : configuration.flags()) flags.push_back("\"" + flag.str() + "\"");
  return stream << fmt::format("Overlay supported={} using method '{}', flags={{{}}}", configuration.isSupported(),
                               configuration.injectionMethod().str(), fmt::join(flags, ", "));
}

}  // namespace tavrel::product_management
