#include "product_management/installation_configuration.h"

#include <ostream>
#include <vector>

#include <Poco/Data/RecordSet.h>

#include "error_handling/traced_error.h"
#include "json/object.h"
#include "product_management/product_rows.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"
#include "sql_fundamentals/statement_slices.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::Optional;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* installationJsonContext = "Installation configuration";

void storeBareProduct(DatabaseSession& session, const ProductId& productId) {
  session << sql_fundamentals::Product(productId, fundamentals::nullopt, fundamentals::nullopt);
}

}  // namespace

InstallationConfiguration::InstallationConfiguration(ProductId productId, Optional<bool> installDlcsWithBaseGame,
                                                     DlcRules dlcs)
    : productId_(std::move(productId)),
      installDlcsWithBaseGame_(installDlcsWithBaseGame.value_or(true)),
      dlcs_(std::move(dlcs)) {
  if (productId_.empty()) throw error_handling::TracedError("Installation configuration's product ID may not be empty");
}

InstallationConfiguration InstallationConfiguration::fromJson(const ProductId& productId,
                                                              const json::Object& installation) {
  DlcRules dlcs;
  for (const auto& element : installation.get<json::Array<json::Object>>("dlcs", installationJsonContext).values()) {
    const ProductId dlcId(element.get<std::string>("productId", installationJsonContext));
    if (dlcId.empty()) {
      service_library::Logger::Error("Failed to retrieve a DLC installation configuration: empty product ID.");
      continue;
    }
    dlcs.try_emplace(dlcId, element.get<Optional<bool>>("installWithBaseGame", installationJsonContext));
  }
  return InstallationConfiguration(
      productId, installation.get<Optional<bool>>("installDlcsWithBaseGame", installationJsonContext), std::move(dlcs));
}

bool InstallationConfiguration::shouldInstallDlcWithBaseGame(const ProductId& dlcId) const {
  const auto dlc = dlcs_.find(dlcId);
  if (dlc != dlcs_.end() && dlc->second) return *dlc->second;
  return installDlcsWithBaseGame_;
}

InstallationConfiguration::Outcome InstallationConfiguration::retrieve(DatabaseSession& session) {
  if (productId_.empty()) {
    return {DatabaseOperationResult::InvalidData,
            "Installation configuration's product ID cannot be empty while retrieving"};
  }
  const auto productNumber = productId_.asNumber();
  ReadStatement statement(session);
  statement >> "SELECT installDlcsWithBaseGame FROM InstallationConfiguration WHERE productId = :productId;",
      keywords::bind(productNumber, "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("InstallationConfiguration for product '{}' is missing", productId_)};
  }
  const bool installWithBase = sql_fundamentals::readColumn<bool>(rows.row(0), "installDlcsWithBaseGame");
  ReadStatement dlcStatement(session);
  dlcStatement >> "SELECT dlcId, installWithBaseGame FROM DlcInstallationConfiguration WHERE baseId = :baseId;",
      keywords::bind(productNumber, "baseId"), keywords::now;
  DlcRules dlcs;
  for (const auto& row : dlcStatement.records()) {
    dlcs.try_emplace(ProductId(sql_fundamentals::readColumn<std::uint64_t>(row, "dlcId")),
                     sql_fundamentals::optionals::readNullableColumn<bool>(row, "installWithBaseGame"));
  }
  dlcs_ = std::move(dlcs);
  installDlcsWithBaseGame_ = installWithBase;
  return {DatabaseOperationResult::Retrieved, {}};
}

InstallationConfiguration::Outcome InstallationConfiguration::store(DatabaseSession& session) const {
  if (productId_.empty()) {
    return {DatabaseOperationResult::InvalidData,
            "Installation configuration's product ID cannot be empty while storing"};
  }
  const bool existed = exists(session);
  std::vector<ProductId> dropped;
  if (existed) {
    InstallationConfiguration stored(productId_, true, {});
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    for (const auto& [dlcId, value] : stored.dlcs_) {
      if (!dlcs_.contains(dlcId)) dropped.push_back(dlcId);
    }
  }
  storeBareProduct(session, productId_);
  for (const auto& [dlcId, value] : dlcs_) storeBareProduct(session, dlcId);

  const auto productNumber = productId_.asNumber();
  WriteStatement(session) << "INSERT INTO InstallationConfiguration (productId, installDlcsWithBaseGame) "
                             "VALUES (:productId, :installDlcsWithBaseGame) ON CONFLICT (productId) DO UPDATE "
                             "SET installDlcsWithBaseGame = excluded.installDlcsWithBaseGame;",
      keywords::bind(productNumber, "productId"), keywords::bind(installDlcsWithBaseGame_, "installDlcsWithBaseGame"),
      keywords::now;
  if (!dlcs_.empty()) {
    // A DLC stored under another base product moves here: it would else be missing from both.
    WriteStatement upsert(session);
    upsert << "INSERT INTO DlcInstallationConfiguration (baseId, dlcId, installWithBaseGame) VALUES (" +
                  sql_fundamentals::internals::repeatedPlaceholders("?, ?, ?", dlcs_.size(), "), (") +
                  ") ON CONFLICT (dlcId) DO UPDATE SET baseId = excluded.baseId, "
                  "installWithBaseGame = excluded.installWithBaseGame;";
    for (const auto& [dlcId, value] : dlcs_) {
      upsert, keywords::bind(productNumber), keywords::bind(dlcId.asNumber()),
          sql_fundamentals::optionals::bindNullableValue(value, "");
    }
    upsert, keywords::now;
  }
  std::vector<Poco::Data::AbstractBinding::Ptr> droppedIds;
  for (const auto& dlcId : dropped) droppedIds.push_back(keywords::bind(dlcId.asNumber()));
  internals::deleteProductRowsWith(session, "DlcInstallationConfiguration", "baseId", productId_, "dlcId", droppedIds);
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void InstallationConfiguration::remove(DatabaseSession& session) const {
  internals::deleteProductRows(session, "InstallationConfiguration", "productId", productId_);
}

bool InstallationConfiguration::exists(DatabaseSession& session) const {
  return internals::hasProductRows(session, "InstallationConfiguration", "productId", productId_);
}

bool operator==(const InstallationConfiguration& left, const InstallationConfiguration& right) {
  return &left == &right ||
         (left.productId_ == right.productId_ && left.installDlcsWithBaseGame_ == right.installDlcsWithBaseGame_ &&
          left.dlcs_ == right.dlcs_);
}

std::ostream& operator<<(std::ostream& stream, const InstallationConfiguration& configuration) {
  return stream << fmt::format("{}", configuration);
}

}  // namespace tavrel::product_management

auto fmt::formatter<tavrel::product_management::InstallationConfiguration>::format(
    const tavrel::product_management::InstallationConfiguration& configuration, format_context& context) const
    -> decltype(context.out()) {
  std::vector<std::string> dlcs;
  for (const auto& [dlcId, value] : configuration.dlcs()) {
    dlcs.push_back(
        fmt::format("'{}': installWithBaseGame={}", dlcId, value ? (*value ? "true" : "false") : "<default>"));
  }
  return fmt::format_to(context.out(), "Installation config for '{}': installDlcsWithBaseGame={}, dlcs=({})",
                        configuration.productId(), configuration.installDlcsWithBaseGame(), fmt::join(dlcs, " | "));
}
