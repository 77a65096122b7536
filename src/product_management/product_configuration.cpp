#include "product_management/product_configuration.h"

#include <ostream>
#include <sstream>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "json/object.h"
#include "product_management/product_rows.h"
#include "product_management/stored_entry.h"
#include "product_management/utc_time_text.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::Optional;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* productConfigurationJsonContext = "Product configuration";

template <typename Part>
void verifyPartProduct(const ProductId& productId, const Optional<Part>& part, const ProductId& partProductId,
                       const char* partName) {
  if (part && partProductId != productId) {
    throw error_handling::TracedError(fmt::format("Product configuration product ID mismatch: '{}' != '{}' ({})",
                                                  productId, partProductId, partName));
  }
}

// The part of the product when it has rows; absent otherwise.
template <typename Part>
Optional<Part> readPart(DatabaseSession& session, Part part) {
  if (!internals::hasStoredEntry(session, part)) return fundamentals::nullopt;
  session >> part;
  return part;
}

template <typename Part>
void storePart(DatabaseSession& session, const Optional<Part>& part, const Part& empty) {
  if (part) {
    session << *part;
  } else {
    sql_fundamentals::deleteEntry(session, empty);
  }
}

std::int64_t wholeSeconds(ProductConfiguration::CreationTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

template <typename Part>
Optional<Part> partFromJson(const ProductId& productId, const json::Object& platformObject, const std::string& key) {
  if (platformObject.isNull(key)) return fundamentals::nullopt;
  return Part(productId, platformObject.get<json::Object>(key, productConfigurationJsonContext));
}

template <typename Part>
std::string partText(const Optional<Part>& part) {
  if (!part) return "<NULL>";
  std::ostringstream text;
  text << *part;
  return text.str();
}

}  // namespace

ProductConfiguration::ProductConfiguration(ProductId productId)
    : ProductConfiguration(std::move(productId), fundamentals::nullopt, fundamentals::nullopt, fundamentals::nullopt,
                           CreationTime{}) {}

ProductConfiguration::ProductConfiguration(ProductId productId, Optional<CloudSavesConfiguration> cloudSaves,
                                           Optional<OverlayConfiguration> overlay,
                                           Optional<InstallationConfiguration> installation, CreationTime createdAt)
    : productId_(std::move(productId)),
      cloudSaves_(std::move(cloudSaves)),
      overlay_(std::move(overlay)),
      installation_(std::move(installation)),
      createdAt_(createdAt) {
  if (productId_.empty()) throw error_handling::TracedError("Product configuration's product ID may not be empty");
  verifyPartProduct(productId_, cloudSaves_, cloudSaves_ ? cloudSaves_->productId : ProductId(), "cloud saves");
  verifyPartProduct(productId_, overlay_, overlay_ ? overlay_->productId() : ProductId(), "overlay");
  verifyPartProduct(productId_, installation_, installation_ ? installation_->productId() : ProductId(),
                    "installation");
}

ProductConfiguration::ProductConfiguration(ProductId productId, CloudSavesConfiguration cloudSaves,
                                           OverlayConfiguration overlay, InstallationConfiguration installation)
    : ProductConfiguration(std::move(productId), std::move(cloudSaves), std::move(overlay), std::move(installation),
                           CreationTime{}) {}

ProductConfiguration::ProductConfiguration(ProductId productId, const json::Object& platformObject,
                                           Optional<InstallationConfiguration> installation, CreationTime createdAt)
    : ProductConfiguration(std::move(productId), fundamentals::nullopt, fundamentals::nullopt, std::move(installation),
                           std::chrono::time_point_cast<std::chrono::seconds>(createdAt)) {
  cloudSaves_ = partFromJson<CloudSavesConfiguration>(productId_, platformObject, "cloudStorage");
  overlay_ = partFromJson<OverlayConfiguration>(productId_, platformObject, "overlay");
}

bool ProductConfiguration::isCloudSavesSupported() const { return cloudSaves_ && cloudSaves_->enabled; }

bool ProductConfiguration::isOverlaySupported() const { return overlay_ && overlay_->isSupported(); }

bool ProductConfiguration::isCloudStorageBackupDownloadEnabled() const { return isCloudSavesSupported(); }

ProductConfiguration::Outcome ProductConfiguration::retrieve(DatabaseSession& session) {
  if (productId_.empty()) {
    return {DatabaseOperationResult::InvalidData, "ProductConfiguration's product ID cannot be empty during retrieval"};
  }
  ReadStatement statement(session);
  statement >>
      "SELECT CAST(STRFTIME('%s', createdAt) AS INTEGER) AS createdAt FROM ProductConfiguration "
      "WHERE productId = :productId;",
      keywords::bind(productId_.asNumber(), "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("ProductConfiguration for product '{}' is missing", productId_)};
  }
  const auto createdAt = sql_fundamentals::readColumn<CreationTime, std::chrono::seconds>(rows.row(0), "createdAt");
  auto cloudSaves = readPart(session, CloudSavesConfiguration(productId_));
  auto overlay = readPart(session, OverlayConfiguration(productId_));
  auto installation = readPart(session, InstallationConfiguration(productId_, true, {}));
  cloudSaves_ = std::move(cloudSaves);
  overlay_ = std::move(overlay);
  installation_ = std::move(installation);
  createdAt_ = createdAt;
  return {DatabaseOperationResult::Retrieved, {}};
}

ProductConfiguration::Outcome ProductConfiguration::store(DatabaseSession& session) const {
  if (productId_.empty()) {
    return {DatabaseOperationResult::InvalidData, "ProductConfiguration's product ID cannot be empty while storing"};
  }
  const auto productNumber = productId_.asNumber();
  const bool existed = exists(session);
  if (existed) {
    ProductConfiguration stored(productId_);
    session >> stored;
    if (stored == *this && stored.createdAt_ == createdAt_) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << "UPDATE ProductConfiguration SET createdAt = DATETIME(:createdAt, 'unixepoch') "
                               "WHERE productId = :productId;",
        keywords::bind(wholeSeconds(createdAt_), "createdAt"), keywords::bind(productNumber, "productId"),
        keywords::now;
  } else {
    session << sql_fundamentals::Product(productId_, fundamentals::nullopt, fundamentals::nullopt);
    WriteStatement(session) << "INSERT INTO ProductConfiguration (productId, createdAt) "
                               "VALUES (:productId, DATETIME(:createdAt, 'unixepoch'));",
        keywords::bind(productNumber, "productId"), keywords::bind(wholeSeconds(createdAt_), "createdAt"),
        keywords::now;
  }
  storePart(session, cloudSaves_, CloudSavesConfiguration(productId_));
  storePart(session, overlay_, OverlayConfiguration(productId_));
  storePart(session, installation_, InstallationConfiguration(productId_, true, {}));
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void ProductConfiguration::remove(DatabaseSession& session) const {
  internals::deleteProductRows(session, "ProductConfiguration", "productId", productId_);
}

bool ProductConfiguration::exists(DatabaseSession& session) const {
  return internals::hasProductRows(session, "ProductConfiguration", "productId", productId_);
}

bool ProductConfiguration::operator==(const ProductConfiguration& other) const {
  return productId_ == other.productId_ && cloudSaves_ == other.cloudSaves_ && overlay_ == other.overlay_ &&
         installation_ == other.installation_;
}

std::ostream& operator<<(std::ostream& stream, const ProductConfiguration& configuration) {
  return stream << fmt::format("Configuration Stored At: {} for '{}' {} {}",
                               internals::utcDateTimeWithMicroseconds(configuration.createdAt()),
                               configuration.productId(), partText(configuration.cloudSaves()),
                               partText(configuration.overlay()));
}

}  // namespace tavrel::product_management
