#pragma once
// What is installed of a product (`ProductInstallationState`) and what is being done to it now
// (`ProductOperationState`), the predicates the rest of the client decides by, and the record
// `ProductState` kept in the product database's "ProductStates" table (one row per product).
//
//   ProductState state(productId, ProductInstallationState::installed, ProductOperationState::nothing);
//   session << state;                                  // announces the product's change
//   if (isExpectedInstalled(state)) ...
//   auto states = allProductStatesByProductId(session);
//
// Conversions refuse a number that names no value with `std::logic_error`; persistence refuses
// the empty product id before any SQL.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"
#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::product_modification {

enum class ProductInstallationState : std::int32_t {
  none = 0,
  offlineUnplayable = 1,
  offline = 2,
  installed = 3,
  updatingUnplayable = 4,
  broken = 5,
  missingMinimanifest = 6,
  installedUpdatedOutsideClient = 8,
  requestInstall = 9,
};

enum class ProductOperationState : std::int32_t {
  nothing = 0,
  installPending = 1,
  installing = 2,
  updating = 3,
  uninstalling = 4,
  offlineGameProcessing = 5,
  repairing = 6,
  dlcChange = 7,
  languageChange = 8,
  applyingActivationPatch = 9,
};

bool isEmpty(ProductInstallationState state);
bool isOffline(ProductInstallationState state);
bool isPlayable(ProductInstallationState state);
bool isInstalled(ProductInstallationState state);
bool isSyncable(ProductInstallationState state);
bool isUpdatedOutsideClient(ProductInstallationState state);

bool isBeingModified(ProductOperationState state);
bool isInstalling(ProductOperationState state);
bool isUpdating(ProductOperationState state);
bool isInstallingOrRepairing(ProductOperationState state);
bool isInstallingOrUpdating(ProductOperationState state);
bool isUninstalling(ProductOperationState state);

// The stored byte of a value.
std::uint8_t toWeak(ProductInstallationState state);
std::uint8_t toWeak(ProductOperationState state);
// The value of a stored byte.
ProductInstallationState toProductInstallationState(unsigned char value);
ProductOperationState toProductOperationState(unsigned char value);

class ProductState : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  ProductState();
  explicit ProductState(const fundamentals::ProductId& productId);
  ProductState(const fundamentals::ProductId& productId, const ProductInstallationState& installation,
               const ProductOperationState& operation);

  const fundamentals::ProductId& productId() const { return productId_; }
  ProductInstallationState installationState() const { return installation_; }
  ProductOperationState operationState() const { return operation_; }
  // Both log the change; neither writes anything.
  void setInstallationState(ProductInstallationState state);
  void setOperationState(ProductOperationState state);

  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Inserted (a replaced row too) or AlreadyUpToDate; creates the "Products" row when missing.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` when no row was there.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  void entityChanged() const override;

  // By product id text (byte-wise), then installation, then operation number.
  friend bool operator<(const ProductState& left, const ProductState& right);
  friend bool operator==(const ProductState& left, const ProductState& right);
  friend bool operator!=(const ProductState& left, const ProductState& right) { return !(left == right); }

private:
  fundamentals::ProductId productId_;
  ProductInstallationState installation_ = ProductInstallationState::none;
  ProductOperationState operation_ = ProductOperationState::nothing;
};

// Something is installed, or nothing is and it is being installed, updated or changed.
bool isExpectedInstalled(const ProductState& state);

std::unordered_map<fundamentals::ProductId, ProductState> allProductStatesByProductId(
    sql_fundamentals::DatabaseSession& session);

// "42 (installed, nothing)".
std::ostream& operator<<(std::ostream& stream, const ProductState& state);
using fundamentals::operator<<;

}  // namespace tavrel::product_modification

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_modification::ProductInstallationState> {
  static std::string toValueName(const product_modification::ProductInstallationState& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::product_modification::ProductOperationState> {
  static std::string toValueName(const product_modification::ProductOperationState& value);
};

template <>
struct tavrel::sql_fundamentals::EntityTrait<tavrel::product_modification::ProductState> {
  static const char* const allEntriesSql;
  static product_modification::ProductState toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

template <>
struct fmt::formatter<tavrel::product_modification::ProductState> : fmt::formatter<std::string> {
  auto format(const tavrel::product_modification::ProductState& state, format_context& context) const
      -> decltype(context.out());
};
