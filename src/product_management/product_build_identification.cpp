#include "product_management/product_build_identification.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include "communication/message_queues.h"
#include "file_system/path.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::Optional;
using fundamentals::ProductId;
using fundamentals::language::Language;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* missingTargetIdMessage =
    "Product ID must be specified when retrieving a product modification target.";

std::set<ProductId> targetDlcs(DatabaseSession& session, std::uint64_t productNumber) {
  ReadStatement statement(session);
  statement >>
      "SELECT productId FROM ModificationTargets "
      "WHERE productId IN (SELECT id FROM Products WHERE parentId = :productId);",
      keywords::bind(productNumber, "productId"), keywords::now;
  std::set<ProductId> dlcs;
  for (const auto& row : statement.records()) {
    dlcs.emplace(sql_fundamentals::readColumn<std::uint64_t>(row, "productId"));
  }
  return dlcs;
}

void insertTargetRow(DatabaseSession& session, const ProductId& productId) {
  WriteStatement(session) << "INSERT OR IGNORE INTO ModificationTargets (productId) VALUES (:productId);",
      keywords::bind(productId.asNumber(), "productId"), keywords::now;
}

}  // namespace

ProductBuildIdentification::ProductBuildIdentification(ProductId productId) : productId(std::move(productId)) {}

ProductBuildIdentification::ProductBuildIdentification(ProductId productId, Optional<std::uint64_t> buildId,
                                                       std::set<ProductId> dlcs, Language language,
                                                       Optional<std::string> branch,
                                                       Optional<std::uint64_t> latestBuildId)
    : productId(std::move(productId)),
      buildId(buildId),
      latestBuildId(latestBuildId),
      dlcs(std::move(dlcs)),
      language(language),
      branch(std::move(branch)) {}

bool isUnknownLanguage(const Language& language) {
  return language.value() == fundamentals::language::ZarnLanguage::Unknown;
}

std::string toString(const ProductBuildIdentification& build) {
  std::vector<std::string> dlcs;
  for (const auto& dlc : build.dlcs) dlcs.push_back(dlc.str());
  return fmt::format("productId '{}' (language '{}' buildId '{}' latestBuildId '{}' branch '{}' dlcs '{}')",
                     build.productId, isUnknownLanguage(build.language) ? "Unknown" : build.language.englishName(),
                     build.buildId.value_or(0), build.latestBuildId.value_or(0), build.branch.value_or("(none)"),
                     fmt::join(dlcs, " "));
}

std::ostream& operator<<(std::ostream& stream, const ProductBuildIdentification& build) {
  return stream << toString(build);
}

ProductModificationTarget::ProductModificationTarget(ProductId productId) : productBuild(std::move(productId)) {}

ProductModificationTarget::ProductModificationTarget(ProductBuildIdentification productBuild,
                                                     std::string installationPath)
    : productBuild(std::move(productBuild)), installationPath(std::move(installationPath)) {}

ProductModificationTarget::Outcome ProductModificationTarget::retrieve(DatabaseSession& session) {
  const auto& productId = productBuild.productId;
  if (productId.empty()) return {DatabaseOperationResult::InvalidData, missingTargetIdMessage};
  const auto productNumber = productId.asNumber();
  ReadStatement statement(session);
  statement >>
      "SELECT Languages.code AS code, BaseModificationTargets.installationPath AS installationPath, "
      "BaseModificationTargets.buildId AS buildId, BaseModificationTargets.branch AS branch "
      "FROM BaseModificationTargets JOIN AvailableLanguages "
      "ON AvailableLanguages.languageId = BaseModificationTargets.languageId "
      "AND AvailableLanguages.productId = :langProductId "
      "AND AvailableLanguages.buildId = BaseModificationTargets.buildId "
      "JOIN Languages ON Languages.id = BaseModificationTargets.languageId "
      "WHERE BaseModificationTargets.productId = :baseProductId;",
      keywords::bind(productNumber, "langProductId"), keywords::bind(productNumber, "baseProductId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Entity for product modification target for product '{}' is missing.", productId)};
  }
  const auto& row = rows.row(0);
  ProductBuildIdentification read(
      productId, sql_fundamentals::readColumn<std::uint64_t>(row, "buildId"), targetDlcs(session, productNumber),
      Language(sql_fundamentals::readColumn<std::string>(row, "code")),
      sql_fundamentals::optionals::readNullableColumn<std::string>(row, "branch"), fundamentals::nullopt);
  installationPath = sql_fundamentals::readColumn<std::string>(row, "installationPath");
  productBuild = std::move(read);
  return {DatabaseOperationResult::Retrieved, {}};
}

ProductModificationTarget::Outcome ProductModificationTarget::store(DatabaseSession& session) const {
  const auto& productId = productBuild.productId;
  if (productId.empty()) return {DatabaseOperationResult::InvalidData, missingTargetIdMessage};
  if (!productBuild.buildId) {
    return {
        DatabaseOperationResult::InvalidData,
        fmt::format("Build ID must be specified when retrieving a product modification target for '{}'.", productId)};
  }
  if (isUnknownLanguage(productBuild.language)) {
    return {DatabaseOperationResult::InvalidData,
            fmt::format("The product modification target for '{}' cannot have an unknown language.", productId)};
  }
  std::set<ProductId> droppedDlcs;
  if (exists(session)) {
    ProductModificationTarget stored(productId);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    std::set_difference(stored.productBuild.dlcs.begin(), stored.productBuild.dlcs.end(), productBuild.dlcs.begin(),
                        productBuild.dlcs.end(), std::inserter(droppedDlcs, droppedDlcs.end()));
  }
  // Rows of DLCs the target no longer has would come back with the next read.
  for (const auto& dlc : droppedDlcs) {
    WriteStatement(session) << "DELETE FROM ModificationTargets WHERE productId = :productId;",
        keywords::bind(dlc.asNumber(), "productId"), keywords::now;
  }
  insertTargetRow(session, productId);
  for (const auto& dlc : productBuild.dlcs) insertTargetRow(session, dlc);
  const auto languageId = sql_fundamentals::readLanguageId(session, productBuild.language);
  WriteStatement(session) << "INSERT OR REPLACE INTO BaseModificationTargets (productId, languageId, "
                             "installationPath, buildId, branch) VALUES (:productId, :languageId, :installationPath, "
                             ":buildId, :branch);",
      keywords::bind(productId.asNumber(), "productId"), keywords::bind(languageId, "languageId"),
      keywords::bind(installationPath, "installationPath"), keywords::bind(*productBuild.buildId, "buildId"),
      sql_fundamentals::optionals::bindNullableValue(productBuild.branch, "branch"), keywords::now;
  service_library::Logger::Info("Stored product modification target: '{}'", fmt::streamed(*this));
  return {DatabaseOperationResult::Inserted, {}};
}

void ProductModificationTarget::remove(DatabaseSession& session) const {
  const auto& productId = productBuild.productId;
  if (productId.empty()) {
    throw sql_fundamentals::GeneralDatabaseError(
        "Product ID cannot be empty when deleting a product modification target");
  }
  WriteStatement(session) << "DELETE FROM ModificationTargets WHERE productId = :productId "
                             "OR productId IN (SELECT id FROM Products WHERE parentId = :parentId);",
      keywords::bind(productId.asNumber(), "productId"), keywords::bind(productId.asNumber(), "parentId"),
      keywords::now;
}

bool ProductModificationTarget::exists(DatabaseSession& session) const {
  const auto& productId = productBuild.productId;
  if (productId.empty()) {
    throw sql_fundamentals::GeneralDatabaseError("Empty product id used for accessing product modification target.");
  }
  Poco::Int64 count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM BaseModificationTargets WHERE productId = :productId;",
      keywords::bind(productId.asNumber(), "productId"), keywords::into(count), keywords::now;
  return count != 0;
}

void ProductModificationTarget::entityChanged() const {
  communication::message_queues::pushProductChangedForGrk(fundamentals::GameReleaseKey(productBuild.productId));
}

bool operator==(const ProductModificationTarget& left, const ProductModificationTarget& right) {
  return left.productBuild == right.productBuild &&
         file_system::pathsMatch(left.installationPath, right.installationPath);
}

std::ostream& operator<<(std::ostream& stream, const ProductModificationTarget& target) {
  return stream << target.productBuild << ", installation path='" << target.installationPath << "'";
}

}  // namespace tavrel::product_management
