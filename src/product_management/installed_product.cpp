#include "product_management/installed_product.h"

#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <sstream>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "fundamentals/bad_optional_access.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/random_seed.h"
#include "product_management/stored_entry.h"
#include "product_management/utc_time_text.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"
#include "sql_fundamentals/statement_slices.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using error_handling::TracedError;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;
using sql_fundamentals::optionals::bindNullableValue;
using sql_fundamentals::optionals::readNullableColumn;

namespace {

constexpr const char* installedProductColumnsSql =
    "SELECT InstalledBaseProducts.productId AS productId, InstalledBaseProducts.generation AS generation, "
    "Languages.code AS code, InstalledBaseProducts.installationPath AS installationPath, "
    "InstalledBaseProducts.installationId AS installationId, InstalledBaseProducts.buildId AS buildId, "
    "InstalledBaseProducts.branch AS branch, "
    "CAST(STRFTIME('%s', InstalledBaseProducts.installationDate) AS INTEGER) AS installationDate, "
    "ImportedLatestBuildIds.buildId AS latestBuildId FROM InstalledBaseProducts "
    "JOIN Languages ON Languages.id = InstalledBaseProducts.languageId "
    "LEFT JOIN ImportedLatestBuildIds ON ImportedLatestBuildIds.productId = InstalledBaseProducts.productId";

// The `Languages` id of the product's available language for the record's build and language.
std::string languageIdSql(const Optional<std::uint64_t>& buildId, const char* productParameter,
                          const char* buildParameter) {
  return fmt::format(
      "(SELECT AvailableLanguages.languageId FROM AvailableLanguages JOIN Languages "
      "ON Languages.id = AvailableLanguages.languageId WHERE AvailableLanguages.productId = :{} "
      "AND AvailableLanguages.buildId {} AND Languages.code = :code)",
      productParameter, buildId ? fmt::format("= :{}", buildParameter) : std::string("IS NULL"));
}

void verifyGeneration(const ProductId& productId, std::uint8_t generation) {
  if (generation > InstalledProduct::latestGeneration) {
    throw TracedError(
        fmt::format("The generation for '{}' cannot be greater than the latest generation. The "
                    "supplied generation is {}, but the latest is {}.",
                    productId, generation, InstalledProduct::latestGeneration));
  }
}

std::set<ProductId> installedDlcs(DatabaseSession& session, std::uint64_t productNumber) {
  ReadStatement statement(session);
  statement >>
      "SELECT productId AS dlcId FROM InstalledProducts "
      "WHERE productId IN (SELECT id FROM Products WHERE parentId = :productId);",
      keywords::bind(productNumber, "productId"), keywords::now;
  std::set<ProductId> dlcs;
  for (const auto& row : statement.records()) dlcs.emplace(sql_fundamentals::readColumn<std::uint64_t>(row, "dlcId"));
  return dlcs;
}

void insertInstalledRow(DatabaseSession& session, const ProductId& productId) {
  WriteStatement(session) << "INSERT OR IGNORE INTO InstalledProducts (productId) VALUES (:productId);",
      keywords::bind(productId.asNumber(), "productId"), keywords::now;
}

void insertDlcs(DatabaseSession& session, const ProductId& baseId, const std::set<ProductId>& dlcs) {
  for (const auto& dlc : dlcs) {
    const sql_fundamentals::Product product(dlc, fundamentals::nullopt, baseId);
    if (!sql_fundamentals::hasEntry(session, product)) session << product;
    insertInstalledRow(session, dlc);
  }
}

// Uniform over 1 to 2^63 - 1, from a generator seeded by the process-wide random device.
std::uint64_t drawInstallationId() {
  std::mt19937_64 engine(fundamentals::drawRandomSeed());
  std::uniform_int_distribution<long long> distribution(1, std::numeric_limits<long long>::max());
  return static_cast<std::uint64_t>(distribution(engine));
}

bool installationIdUsed(DatabaseSession& session, std::uint64_t installationId) {
  Poco::Int64 count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM InstalledBaseProducts WHERE installationId = :installationId;",
      keywords::bind(installationId, "installationId"), keywords::into(count), keywords::now;
  return count != 0;
}

Poco::Data::AbstractBinding::Ptr bindDate(const InstalledProduct::InstallationDate& date) {
  if (!date) return keywords::bind(Poco::Nullable<Poco::Int64>(), "installationDate");
  return sql_fundamentals::bindTimePoint<std::chrono::sys_seconds, std::chrono::seconds>(*date, "installationDate");
}

void verifyKnownLanguage(const ProductId& productId, const fundamentals::language::Language& language,
                         const char* change) {
  if (isUnknownLanguage(language)) {
    throw TracedError("The installed product, '" + productId.str() + "', cannot " + change + " an unknown language.");
  }
}

}  // namespace

InstalledProduct::InstalledProduct(ProductId productId)
    : productBuild(productId), settings(GameReleaseKey(productId)), configuration(productId) {}

InstalledProduct::InstalledProduct(ProductBuildIdentification productBuild, std::uint8_t generation,
                                   std::string installationPath, ProductSettings settings,
                                   ProductConfiguration configuration, InstallationDate installationDate)
    : InstalledProduct(std::move(productBuild), generation, std::move(installationPath), std::move(settings),
                       std::move(configuration), 0, installationDate) {}

InstalledProduct::InstalledProduct(ProductBuildIdentification productBuild, std::uint8_t generation,
                                   std::string installationPath, ProductSettings settings,
                                   ProductConfiguration configuration, std::uint64_t installationId,
                                   InstallationDate installationDate)
    : productBuild(std::move(productBuild)),
      settings(std::move(settings)),
      configuration(std::move(configuration)),
      installationId_(installationId),
      generation_(generation),
      installationPath_(std::move(installationPath)),
      installationDate_(installationDate) {
  const auto& id = productId();
  verifyGeneration(id, generation_);
  if (installationPath_.empty()) throw TracedError("The path to '" + id.str() + "' cannot be empty.");
  const auto settingsProductId = this->settings.key().platformProductId();
  if (settingsProductId != id.str()) {
    throw TracedError("An installed product cannot have two different settings product IDs '" + id.str() + "' to '" +
                      settingsProductId + "'.");
  }
  if (this->configuration.productId() != id) {
    throw TracedError("An installed product cannot two different configuration product IDs '" + id.str() + "' to '" +
                      this->configuration.productId().str() + "'.");
  }
}

InstalledProduct& InstalledProduct::operator=(const InstalledProduct& other) {
  if (this != &other) *this = InstalledProduct(other);
  return *this;
}

InstalledProduct& InstalledProduct::operator=(InstalledProduct&& other) {
  if (this == &other) return *this;
  productBuild = std::move(other.productBuild);
  // Settings keep their own release key on assignment; a record takes the other's key too.
  std::destroy_at(&settings);
  std::construct_at(&settings, std::move(other.settings));
  configuration = std::move(other.configuration);
  storageAccess_ = other.storageAccess_;
  installationId_ = other.installationId_;
  generation_ = other.generation_;
  installationPath_ = std::move(other.installationPath_);
  installationDate_ = other.installationDate_;
  return *this;
}

void InstalledProduct::setGeneration(std::uint8_t generation) {
  verifyGeneration(productId(), generation);
  generation_ = generation;
}

void InstalledProduct::updatedTo(const ProductModificationTarget& target, bool keepAutoUpdatedBuild) {
  verifyKnownLanguage(productId(), target.productBuild.language, "update to");
  if (target.productBuild.productId != productId()) {
    throw TracedError("An installed product cannot update from product ID '" + productId().str() + "' to '" +
                      target.productBuild.productId.str() + "'.");
  }
  installationPath_ = target.installationPath;
  productBuild.buildId = target.productBuild.buildId;
  productBuild.dlcs = target.productBuild.dlcs;
  productBuild.language = target.productBuild.language;
  productBuild.branch = target.productBuild.branch;
  if (settings.autoUpdateEnabled && keepAutoUpdatedBuild) return;
  if (!target.productBuild.buildId) throw fundamentals::BadOptionalAccess();
  settings.selectedBuildId = target.productBuild.buildId;
}

void InstalledProduct::overwrittenByExternalInstallation(const InstalledProduct& other) {
  verifyKnownLanguage(productId(), other.productBuild.language, "be overwritten to");
  if (other.productId() != productId()) {
    throw TracedError(fmt::format("An installed product cannot be overwritten from product ID '{}' to '{}'.",
                                  productId(), other.productId()));
  }
  productBuild = other.productBuild;
  settings = other.settings;
  configuration = other.configuration;
  generation_ = other.generation_;
  installationPath_ = other.installationPath_;
  installationDate_ = fundamentals::chrono_algorithms::epochNow();
}

InstalledProduct::Outcome InstalledProduct::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >> (std::string(installedProductColumnsSql) + " WHERE InstalledBaseProducts.productId = :productId;"),
      keywords::bind(productId().asNumber(), "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            "The installed base product was not found for '" + productId().str() + "'."};
  }
  *this = sql_fundamentals::EntityTrait<InstalledProduct>::toEntity(rows.row(0), session);
  return {DatabaseOperationResult::Retrieved, {}};
}

InstalledProduct::Outcome InstalledProduct::store(DatabaseSession& session) const {
  if (isUnknownLanguage(productBuild.language)) {
    return {DatabaseOperationResult::InvalidData,
            "An installed product build cannot have an unknown language when storing."};
  }
  sql_fundamentals::Product product(productId(), fundamentals::nullopt, fundamentals::nullopt);
  session >> product;
  if (product.parentId()) {
    return {DatabaseOperationResult::InvalidData,
            "An installed product build should be based upon a base product ID when storing."};
  }
  return exists(session) ? update(session) : insert(session);
}

InstalledProduct::Outcome InstalledProduct::insert(DatabaseSession& session) const {
  const auto& id = productId();
  const auto productNumber = id.asNumber();
  insertInstalledRow(session, id);
  insertDlcs(session, id, productBuild.dlcs);
  auto installationId = drawInstallationId();
  while (installationIdUsed(session, installationId)) installationId = drawInstallationId();

  Poco::Int64 changes = 0;
  WriteStatement statement(session);
  statement << "INSERT INTO InstalledBaseProducts (productId, generation, languageId, installationPath, "
               "installationId, buildId, branch, installationDate) VALUES (:productId, :generation, " +
                   languageIdSql(productBuild.buildId, "productIdLang", "buildIdLang") +
                   ", :installationPath, :installationId, :buildId, :branch, "
                   "DATETIME(:installationDate, 'unixepoch')); SELECT CHANGES();",
      keywords::bind(productNumber, "productId"), keywords::bind(generation_, "generation"),
      keywords::bind(productNumber, "productIdLang");
  if (productBuild.buildId) statement, keywords::bind(*productBuild.buildId, "buildIdLang");
  statement, keywords::bind(productBuild.language.code(), "code"),
      keywords::bind(installationPath_, "installationPath"), keywords::bind(installationId, "installationId"),
      bindNullableValue(productBuild.buildId, "buildId"), bindNullableValue(productBuild.branch, "branch"),
      bindDate(installationDate_), keywords::into(changes), keywords::now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Inserting installed base product information failed for {} when using the new installation "
                        "ID {}.",
                        fmt::streamed(*this), installationId)};
  }
  installationId_ = installationId;
  session << configuration;
  session << settings;
  if (productBuild.latestBuildId) {
    WriteStatement(session) << "INSERT INTO ImportedLatestBuildIds (productId, buildId) VALUES (:productId, :buildId);",
        keywords::bind(productNumber, "productId"), keywords::bind(*productBuild.latestBuildId, "buildId"),
        keywords::now;
  }
  return {DatabaseOperationResult::Inserted, {}};
}

InstalledProduct::Outcome InstalledProduct::update(DatabaseSession& session) const {
  const auto& id = productId();
  const auto productNumber = id.asNumber();
  InstalledProduct stored(id);
  session >> stored;
  if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};

  WriteStatement removal(session);
  removal << "DELETE FROM InstalledProducts WHERE productId IN (SELECT id FROM Products WHERE parentId = ?)" +
                 (productBuild.dlcs.empty()
                      ? std::string()
                      : " AND productId NOT IN (" +
                            sql_fundamentals::internals::repeatedPlaceholders("?", productBuild.dlcs.size()) + ")") +
                 ";",
      keywords::bind(productNumber);
  for (const auto& dlc : productBuild.dlcs) removal, keywords::bind(dlc.asNumber());
  removal, keywords::now;
  insertDlcs(session, id, productBuild.dlcs);
  session << configuration;
  session << settings;
  if (productBuild.latestBuildId) {
    WriteStatement(session) << "INSERT OR REPLACE INTO ImportedLatestBuildIds (productId, buildId) "
                               "VALUES (:productId, :buildId);",
        keywords::bind(productNumber, "productId"), keywords::bind(*productBuild.latestBuildId, "buildId"),
        keywords::now;
  } else {
    WriteStatement(session) << "DELETE FROM ImportedLatestBuildIds WHERE productId = :productId;",
        keywords::bind(productNumber, "productId"), keywords::now;
  }

  Poco::Int64 changes = 0;
  WriteStatement statement(session);
  statement << "UPDATE InstalledBaseProducts SET generation = :generation, languageId = " +
                   languageIdSql(productBuild.buildId, "langProductId", "langBuildId") +
                   ", installationPath = :installationPath, buildId = :buildId, branch = :branch "
                   "WHERE productId = :productId; SELECT CHANGES();",
      keywords::bind(generation_, "generation"), keywords::bind(productNumber, "langProductId");
  if (productBuild.buildId) statement, keywords::bind(*productBuild.buildId, "langBuildId");
  statement, keywords::bind(productBuild.language.code(), "code"),
      keywords::bind(installationPath_, "installationPath"), bindNullableValue(productBuild.buildId, "buildId"),
      bindNullableValue(productBuild.branch, "branch"), keywords::bind(productNumber, "productId"),
      keywords::into(changes), keywords::now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            "The installed base product '" + id.str() + "' did not update any records."};
  }
  return {DatabaseOperationResult::Updated, {}};
}

void InstalledProduct::remove(DatabaseSession& session) const {
  const auto productNumber = productId().asNumber();
  Poco::Int64 changes = 0;
  WriteStatement(session) << "DELETE FROM InstalledProducts WHERE productId = :productId "
                             "OR productId IN (SELECT id FROM Products WHERE parentId = :parentProductId); "
                             "SELECT CHANGES();",
      keywords::bind(productNumber, "productId"), keywords::bind(productNumber, "parentProductId"),
      keywords::into(changes), keywords::now;
  if (changes == 0) throw TracedError("No installed product records found to delete, " + productId().str() + ".");
}

bool InstalledProduct::exists(DatabaseSession& session) const {
  Poco::Int64 count = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM InstalledBaseProducts WHERE productId = :productId;",
      keywords::bind(productId().asNumber(), "productId"), keywords::into(count), keywords::now;
  return count != 0;
}

void InstalledProduct::entityChanged() const {
  communication::message_queues::pushProductChangedForGrk(GameReleaseKey(productId()));
}

bool operator==(const InstalledProduct& left, const InstalledProduct& right) {
  return left.installationId_ == right.installationId_ && left.generation_ == right.generation_ &&
         left.productBuild == right.productBuild && left.settings == right.settings &&
         left.configuration == right.configuration && left.installationPath_ == right.installationPath_ &&
         left.installationDate_ == right.installationDate_;
}

std::ostream& operator<<(std::ostream& stream, const InstalledProduct& product) {
  std::ostringstream configuration;
  configuration << product.configuration;
  return stream << fmt::format(
             "Product build=({}), Content System generation={}, installation path='{}', settings=({}), "
             "configuration=({}), installation ID={}, installation date={}",
             toString(product.productBuild), product.generation(), product.installPath(), product.settings,
             configuration.str(), product.installationId(),
             product.installationDate() ? internals::utcDateTime(*product.installationDate()) : "<NULL>");
}

}  // namespace tavrel::product_management

namespace tavrel::sql_fundamentals {

const char* const EntityTrait<product_management::InstalledProduct>::allEntriesSql =
    product_management::installedProductColumnsSql;

product_management::InstalledProduct EntityTrait<product_management::InstalledProduct>::toEntity(
    const Poco::Data::Row& row, DatabaseSession& session) {
  using product_management::InstalledProduct;
  const fundamentals::ProductId productId(readColumn<std::uint64_t>(row, "productId"));
  product_management::ProductBuildIdentification build(
      productId, optionals::readNullableColumn<std::uint64_t>(row, "buildId"),
      product_management::installedDlcs(session, productId.asNumber()),
      fundamentals::language::Language(readColumn<std::string>(row, "code")),
      optionals::readNullableColumn<std::string>(row, "branch"),
      optionals::readNullableColumn<std::uint64_t>(row, "latestBuildId"));
  auto settings =
      product_management::ProductSettings::storedSettingsOrDefault(fundamentals::GameReleaseKey(productId), session);
  product_management::ProductConfiguration configuration(productId);
  if (product_management::internals::hasStoredEntry(session, configuration)) session >> configuration;
  return InstalledProduct(
      std::move(build), readColumn<std::uint8_t>(row, "generation"), readColumn<std::string>(row, "installationPath"),
      std::move(settings), std::move(configuration), readColumn<std::uint64_t>(row, "installationId"),
      optionals::readNullableColumn<std::chrono::sys_seconds, std::chrono::seconds>(row, "installationDate"));
}

}  // namespace tavrel::sql_fundamentals
