#pragma once
// What the store's configuration of one product tells the client on its platform: optional
// cloud-saves, overlay and installation parts, and when the configuration was fetched. One row
// of `ProductConfiguration` per product; each part lives in its own tables below that row.
//
//   ProductConfiguration configuration(productId, *content.get<json::Object>("MacOS"),
//                                      InstallationConfiguration::fromJson(productId, installation),
//                                      fetchTime);
//   db.session() << configuration;             // parts it lacks are deleted
//   if (configuration.isOverlaySupported()) ...

#include <chrono>
#include <iosfwd>
#include <string>
#include <utility>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "product_management/cloud_saves_configuration.h"
#include "product_management/installation_configuration.h"
#include "product_management/overlay_configuration.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::product_management {

class ProductConfiguration : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;
  using CreationTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

  // No parts, created at the epoch: the key of a read.
  explicit ProductConfiguration(fundamentals::ProductId productId);
  // Throws `TracedError` for an empty product id and for a part of another product.
  ProductConfiguration(fundamentals::ProductId productId, fundamentals::Optional<CloudSavesConfiguration> cloudSaves,
                       fundamentals::Optional<OverlayConfiguration> overlay,
                       fundamentals::Optional<InstallationConfiguration> installation, CreationTime createdAt);
  ProductConfiguration(fundamentals::ProductId productId, CloudSavesConfiguration cloudSaves,
                       OverlayConfiguration overlay, InstallationConfiguration installation);
  // From the platform's object of the configuration document ("cloudStorage" and "overlay",
  // both optional); the creation time is cut to whole seconds. Throws `JsonError`.
  ProductConfiguration(fundamentals::ProductId productId, const json::Object& platformObject,
                       fundamentals::Optional<InstallationConfiguration> installation, CreationTime createdAt);

  const fundamentals::ProductId& productId() const { return productId_; }
  const fundamentals::Optional<CloudSavesConfiguration>& cloudSaves() const { return cloudSaves_; }
  const fundamentals::Optional<OverlayConfiguration>& overlay() const { return overlay_; }
  const fundamentals::Optional<InstallationConfiguration>& installation() const { return installation_; }
  CreationTime createdAt() const { return createdAt_; }

  bool isCloudSavesSupported() const;
  bool isOverlaySupported() const;
  // Backup downloads follow the cloud-saves switch.
  bool isCloudStorageBackupDownloadEnabled() const;

  // Every part is read anew: a part without rows becomes absent.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // Writes the configuration row first, then each present part, and deletes absent parts.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // The parts go with the configuration row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  // The creation time is not compared.
  bool operator==(const ProductConfiguration& other) const;

private:
  fundamentals::ProductId productId_;
  fundamentals::Optional<CloudSavesConfiguration> cloudSaves_;
  fundamentals::Optional<OverlayConfiguration> overlay_;
  fundamentals::Optional<InstallationConfiguration> installation_;
  CreationTime createdAt_{};
};

// "Configuration Stored At: {UTC time} for '{id}' {cloud saves} {overlay}".
std::ostream& operator<<(std::ostream& stream, const ProductConfiguration& configuration);

}  // namespace tavrel::product_management
