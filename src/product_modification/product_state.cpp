#include "product_modification/product_state.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include <Poco/Data/Row.h>
#include <Poco/Data/Statement.h>

#include "communication/message_queues.h"
#include "fundamentals/game_release_key.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::product_modification {

namespace keywords = Poco::Data::Keywords;
using service_library::Logger;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* emptyProductStateIdMessage = "Empty product id used for accessing product state.";

// Indexed by number; an empty name marks a number that names no value.
constexpr std::array<std::string_view, 10> installationStateNames{"none",
                                                                  "offlineUnplayable",
                                                                  "offline",
                                                                  "installed",
                                                                  "updatingUnplayable",
                                                                  "broken",
                                                                  "missingMinimanifest",
                                                                  "",
                                                                  "installedUpdatedOutsideClient",
                                                                  "requestInstall"};
constexpr std::array<std::string_view, 10> operationStateNames{
    "nothing",        "installPending",         "installing", "updating",
    "uninstalling",   "offlineGameProcessing",  "repairing",  "dlcChange",
    "languageChange", "applyingActivationPatch"};

bool isNamedState(const std::array<std::string_view, 10>& names, std::int64_t number) {
  return number >= 0 && number < static_cast<std::int64_t>(names.size()) &&
         !names[static_cast<std::size_t>(number)].empty();
}

std::uint8_t checkedStateByte(std::string_view typeName, const std::array<std::string_view, 10>& names,
                              std::int64_t number) {
  if (!isNamedState(names, number)) fundamentals::enum_traits::throwUnrecognisedConversion(typeName, number);
  return static_cast<std::uint8_t>(number);
}

std::int64_t stateNumber(ProductInstallationState state) { return fundamentals::enum_traits::toNumber(state); }
std::int64_t stateNumber(ProductOperationState state) { return fundamentals::enum_traits::toNumber(state); }

template <typename State>
bool stateIn(State state, std::initializer_list<State> values) {
  return std::find(values.begin(), values.end(), state) != values.end();
}

std::uint64_t productStateKey(const fundamentals::ProductId& productId) { return productId.asNumber(); }

}  // namespace

bool isEmpty(ProductInstallationState state) { return state == ProductInstallationState::none; }

bool isOffline(ProductInstallationState state) {
  return stateIn(state, {ProductInstallationState::offlineUnplayable, ProductInstallationState::offline});
}

bool isPlayable(ProductInstallationState state) {
  return stateIn(state, {ProductInstallationState::offline, ProductInstallationState::installed,
                         ProductInstallationState::installedUpdatedOutsideClient});
}

bool isInstalled(ProductInstallationState state) { return state != ProductInstallationState::none; }

bool isSyncable(ProductInstallationState state) { return state != ProductInstallationState::offlineUnplayable; }

bool isUpdatedOutsideClient(ProductInstallationState state) {
  return state == ProductInstallationState::installedUpdatedOutsideClient;
}

bool isBeingModified(ProductOperationState state) { return state != ProductOperationState::nothing; }

bool isInstalling(ProductOperationState state) {
  return stateIn(state, {ProductOperationState::installPending, ProductOperationState::installing});
}

bool isUpdating(ProductOperationState state) {
  return stateIn(state, {ProductOperationState::updating, ProductOperationState::offlineGameProcessing,
                         ProductOperationState::repairing, ProductOperationState::dlcChange,
                         ProductOperationState::languageChange});
}

bool isInstallingOrRepairing(ProductOperationState state) {
  return isInstalling(state) || state == ProductOperationState::repairing;
}

bool isInstallingOrUpdating(ProductOperationState state) { return isInstalling(state) || isUpdating(state); }

bool isUninstalling(ProductOperationState state) { return state == ProductOperationState::uninstalling; }

std::uint8_t toWeak(ProductInstallationState state) {
  return checkedStateByte("ProductInstallationState", installationStateNames, stateNumber(state));
}

std::uint8_t toWeak(ProductOperationState state) {
  return checkedStateByte("ProductOperationState", operationStateNames, stateNumber(state));
}

ProductInstallationState toProductInstallationState(unsigned char value) {
  if (!isNamedState(installationStateNames, value)) {
    throw std::logic_error(fmt::format("Unrecognised ProductInstallationState, {}, to enumeration mapping.", value));
  }
  return static_cast<ProductInstallationState>(value);
}

ProductOperationState toProductOperationState(unsigned char value) {
  if (!isNamedState(operationStateNames, value)) {
    throw std::logic_error(fmt::format("Unrecognised ProductOperationState, {}, to enumeration mapping.", value));
  }
  return static_cast<ProductOperationState>(value);
}

ProductState::ProductState() : productId_(fundamentals::ProductId::Empty) {}

ProductState::ProductState(const fundamentals::ProductId& productId) : productId_(productId) {}

ProductState::ProductState(const fundamentals::ProductId& productId, const ProductInstallationState& installation,
                           const ProductOperationState& operation)
    : productId_(productId), installation_(installation), operation_(operation) {}

void ProductState::setInstallationState(ProductInstallationState state) {
  Logger::Info("Changing installation state of product {} from {} to {}", productId_, installation_, state);
  installation_ = state;
}

void ProductState::setOperationState(ProductOperationState state) {
  Logger::Info("Changing operation state of product {} from {} to {}", productId_, operation_, state);
  operation_ = state;
}

ProductState::Outcome ProductState::retrieve(DatabaseSession& session) {
  if (productId_.empty()) return {DatabaseOperationResult::InvalidData, emptyProductStateIdMessage};
  ReadStatement statement(session);
  statement >> "SELECT installation, operation FROM ProductStates WHERE productId = :productId;",
      keywords::bind(productStateKey(productId_), "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity, "The product state was not found for '" + productId_.str() + "'."};
  }
  const auto& row = rows.row(0);
  const auto installation = toProductInstallationState(sql_fundamentals::readColumn<std::uint8_t>(row, "installation"));
  const auto operation = toProductOperationState(sql_fundamentals::readColumn<std::uint8_t>(row, "operation"));
  installation_ = installation;
  operation_ = operation;
  return {DatabaseOperationResult::Retrieved, {}};
}

ProductState::Outcome ProductState::store(DatabaseSession& session) const {
  if (productId_.empty()) return {DatabaseOperationResult::InvalidData, emptyProductStateIdMessage};
  if (exists(session)) {
    ProductState stored(productId_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  }
  const std::uint64_t key = productStateKey(productId_);
  const std::uint8_t installation = toWeak(installation_);
  const std::uint8_t operation = toWeak(operation_);
  WriteStatement(session) << "INSERT OR IGNORE INTO Products (id) VALUES (:productId);",
      keywords::bind(key, "productId"), keywords::now;
  WriteStatement(session) << "INSERT OR REPLACE INTO ProductStates (productId, installation, operation) "
                             "VALUES (:productId, :installation, :operation);",
      keywords::bind(key, "productId"), keywords::bind(installation, "installation"),
      keywords::bind(operation, "operation"), keywords::now;
  Logger::Info("Storing new ProductState for product {} => operation state: {}, installation state: {}.", productId_,
               operation_, installation_);
  return {DatabaseOperationResult::Inserted, {}};
}

void ProductState::remove(DatabaseSession& session) const {
  if (productId_.empty()) throw sql_fundamentals::GeneralDatabaseError(emptyProductStateIdMessage);
  Poco::Int32 changes = 0;
  WriteStatement(session) << "DELETE FROM ProductStates WHERE productId = :productId; SELECT CHANGES();",
      keywords::bind(productStateKey(productId_), "productId"), keywords::into(changes), keywords::now;
  if (changes == 0) throw sql_fundamentals::GeneralDatabaseError("Failed to remove '" + productId_.str() + "'.");
  Logger::Info("Removed {} product state entry matching {}.", changes, *this);
}

bool ProductState::exists(DatabaseSession& session) const {
  if (productId_.empty()) throw sql_fundamentals::GeneralDatabaseError(emptyProductStateIdMessage);
  Poco::Int32 count = 0;
  ReadStatement(session) >> "SELECT COUNT(productId) FROM ProductStates WHERE productId = :productId;",
      keywords::bind(productStateKey(productId_), "productId"), keywords::into(count), keywords::now;
  return count != 0;
}

void ProductState::entityChanged() const {
  communication::message_queues::pushProductChangedForGrk(fundamentals::GameReleaseKey(productId_));
}

bool operator<(const ProductState& left, const ProductState& right) {
  if (left.productId_.str() != right.productId_.str()) return left.productId_.str() < right.productId_.str();
  if (left.installation_ != right.installation_)
    return stateNumber(left.installation_) < stateNumber(right.installation_);
  return stateNumber(left.operation_) < stateNumber(right.operation_);
}

bool operator==(const ProductState& left, const ProductState& right) {
  return left.productId_ == right.productId_ && left.installation_ == right.installation_ &&
         left.operation_ == right.operation_;
}

bool isExpectedInstalled(const ProductState& state) {
  if (isInstalled(state.installationState())) return true;
  return isInstallingOrUpdating(state.operationState());
}

std::unordered_map<fundamentals::ProductId, ProductState> allProductStatesByProductId(DatabaseSession& session) {
  auto entries = sql_fundamentals::allEntries<ProductState>(session);
  std::unordered_map<fundamentals::ProductId, ProductState> states(entries.size());
  for (auto& entry : entries) states.try_emplace(entry.productId(), std::move(entry));
  return states;
}

std::ostream& operator<<(std::ostream& stream, const ProductState& state) { return stream << fmt::format("{}", state); }

}  // namespace tavrel::product_modification

std::string
tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_modification::ProductInstallationState>::toValueName(
    const product_modification::ProductInstallationState& value) {
  const auto number = toNumber(value);
  if (!product_modification::isNamedState(product_modification::installationStateNames, number)) {
    throwUnrecognisedConversion("ProductInstallationState", number);
  }
  return std::string(product_modification::installationStateNames[static_cast<std::size_t>(number)]);
}

std::string
tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_modification::ProductOperationState>::toValueName(
    const product_modification::ProductOperationState& value) {
  const auto number = toNumber(value);
  if (!product_modification::isNamedState(product_modification::operationStateNames, number)) {
    throwUnrecognisedConversion("ProductOperationState", number);
  }
  return std::string(product_modification::operationStateNames[static_cast<std::size_t>(number)]);
}

namespace tavrel::sql_fundamentals {

const char* const EntityTrait<product_modification::ProductState>::allEntriesSql =
    "SELECT productId, installation, operation FROM ProductStates";

product_modification::ProductState EntityTrait<product_modification::ProductState>::toEntity(const Poco::Data::Row& row,
                                                                                             DatabaseSession&) {
  return product_modification::ProductState(
      fundamentals::ProductId(readColumn<std::string>(row, "productId")),
      product_modification::toProductInstallationState(readColumn<std::uint8_t>(row, "installation")),
      product_modification::toProductOperationState(readColumn<std::uint8_t>(row, "operation")));
}

}  // namespace tavrel::sql_fundamentals

auto fmt::formatter<tavrel::product_modification::ProductState>::format(
    const tavrel::product_modification::ProductState& state, format_context& context) const -> decltype(context.out()) {
  return fmt::formatter<std::string>::format(
      fmt::format("{} ({}, {})", state.productId(), state.installationState(), state.operationState()), context);
}
