#pragma once
// The client's record of one installed base product with its installed DLCs: build, language
// and branch on disk, folder, content-system generation, the release's settings, the product's
// configuration, and the installation's id and date. Rows in `InstalledProducts`,
// `InstalledBaseProducts` and `ImportedLatestBuildIds`, plus what its settings and
// configuration write themselves. Records change through the installed products store
// (installed_products.h), which keeps them in memory.
//
//   InstalledProduct record(build, 2, "/Games/Title", ProductSettings(GameReleaseKey(id)),
//                           ProductConfiguration(id), chrono_algorithms::epochNow());
//   db.session() << record;        // inserts: record.installationId() is the drawn id now
//   record.updatedTo(target, true);
//   db.session() << record;        // updates; announces "ProductChanged"

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "product_management/product_build_identification.h"
#include "product_management/product_configuration.h"
#include "product_management/product_settings.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::product_management {

class InstalledProducts;

class InstalledProduct : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;
  using InstallationDate = fundamentals::Optional<std::chrono::sys_seconds>;

  static constexpr std::uint8_t latestGeneration = 2;

  // An empty record of the product with the release's default settings and an empty
  // configuration; not validated.
  explicit InstalledProduct(fundamentals::ProductId productId);
  // Installation id 0: the id is drawn when the record is first stored.
  InstalledProduct(ProductBuildIdentification productBuild, std::uint8_t generation, std::string installationPath,
                   ProductSettings settings, ProductConfiguration configuration, InstallationDate installationDate);
  // Throws `TracedError` for a generation above 2, an empty path, and settings or a
  // configuration of another product.
  InstalledProduct(ProductBuildIdentification productBuild, std::uint8_t generation, std::string installationPath,
                   ProductSettings settings, ProductConfiguration configuration, std::uint64_t installationId,
                   InstallationDate installationDate);
  InstalledProduct(const InstalledProduct& other) = default;
  InstalledProduct(InstalledProduct&& other) = default;
  // Every member, the settings' release key included.
  InstalledProduct& operator=(const InstalledProduct& other);
  InstalledProduct& operator=(InstalledProduct&& other);

  const fundamentals::ProductId& productId() const { return productBuild.productId; }
  std::uint64_t installationId() const { return installationId_; }
  const InstallationDate& installationDate() const { return installationDate_; }
  void setInstallationDate(InstallationDate date) { installationDate_ = date; }
  const std::string& installPath() const { return installationPath_; }
  std::uint8_t generation() const { return generation_; }
  // Throws `TracedError` for a generation above 2.
  void setGeneration(std::uint8_t generation);
  // Raised by the store while the record is written through it.
  bool isStorageAccessEnabled() const { return storageAccess_; }

  // Takes the folder, build, DLCs, language and branch of the target. The settings' selected
  // build follows the target's build unless automatic updates are on and `keepAutoUpdatedBuild`
  // is true. Throws `TracedError` for the unknown language or another product.
  void updatedTo(const ProductModificationTarget& target, bool keepAutoUpdatedBuild);
  // Takes what another installation put into the same folder, dated now; keeps the
  // installation id. Throws `TracedError` for the unknown language or another product.
  void overwrittenByExternalInstallation(const InstalledProduct& other);

  // `MissingEntity` without an `InstalledBaseProducts` row; throws for a row that fails
  // validation.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Inserts (drawing the installation id) or updates the rows, with the configuration and the
  // settings. `InvalidData` for the unknown language or a DLC's product.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Removes the product's rows and its DLCs'; settings and configuration stay. Throws
  // `TracedError` when there was nothing to remove.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;
  // Announces "ProductChanged" for the product.
  void entityChanged() const override;

  // The storage-access mark is not compared.
  friend bool operator==(const InstalledProduct& left, const InstalledProduct& right);

  // Raised by the store around its bulk load.
  static inline bool allowAllEntries_ = false;

  ProductBuildIdentification productBuild;
  ProductSettings settings;
  ProductConfiguration configuration;

private:
  friend class InstalledProducts;

  Outcome insert(sql_fundamentals::DatabaseSession& session) const;
  Outcome update(sql_fundamentals::DatabaseSession& session) const;

  bool storageAccess_ = false;
  // Written by the first store, which the record passed to it reports afterwards.
  mutable std::uint64_t installationId_ = 0;
  std::uint8_t generation_ = 0;
  std::string installationPath_;
  InstallationDate installationDate_;
};

// "Product build=(...), Content System generation=2, installation path='...', settings=(...), ...".
std::ostream& operator<<(std::ostream& stream, const InstalledProduct& product);

}  // namespace tavrel::product_management

namespace tavrel::sql_fundamentals {

template <>
struct EntityTrait<product_management::InstalledProduct> {
  static const char* const allEntriesSql;
  static product_management::InstalledProduct toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals
