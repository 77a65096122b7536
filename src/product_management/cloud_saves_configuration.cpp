#include "product_management/cloud_saves_configuration.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <vector>

#include <Poco/Data/RecordSet.h>

#include "error_handling/traced_error.h"
#include "json/object.h"
#include "product_management/product_rows.h"
#include "product_management/stored_entry.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/statement_slices.h"

namespace tavrel::product_management {

namespace keywords = Poco::Data::Keywords;
using fundamentals::ProductId;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

constexpr const char* cloudSavesJsonContext = "Cloud saves configuration";

QRegularExpression caseInsensitive(const QString& pattern) {
  return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

std::string patternOf(const CloudSavesLocation& location) { return location.regex().pattern().toStdString(); }

}  // namespace

CloudSavesLocation::CloudSavesLocation(std::string name, std::string location, const QRegularExpression& regex)
    : name_(std::move(name)), location_(std::move(location)), regex_(regex) {
  regex_.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
}

bool operator==(const CloudSavesLocation& left, const CloudSavesLocation& right) {
  return &left == &right ||
         (left.name_ == right.name_ && left.location_ == right.location_ && left.regex_ == right.regex_);
}

bool operator<(const CloudSavesLocation& left, const CloudSavesLocation& right) {
  if (&left == &right) return false;
  if (left.location_ != right.location_) return left.location_ < right.location_;
  if (left.name_ != right.name_) return left.name_ < right.name_;
  return left.regex_.pattern() < right.regex_.pattern();
}

std::ostream& operator<<(std::ostream& stream, const CloudSavesLocation& location) {
  return stream << fmt::format("{}", location);
}

CloudSavesLocations::CloudSavesLocations(ProductId productId, CloudSavesLocationSet locations)
    : locations(std::move(locations)), productId(std::move(productId)) {
  if (this->productId.empty()) throw error_handling::TracedError("Cloud saves locations' product ID may not be empty");
}

CloudSavesLocations::Outcome CloudSavesLocations::retrieve(DatabaseSession& session) {
  if (productId.empty()) {
    return {DatabaseOperationResult::InvalidData, "Cloud saves locations' product ID cannot be empty while retrieving"};
  }
  ReadStatement statement(session);
  statement >> "SELECT location, name, regex FROM CloudSavesLocations WHERE productId = :productId;",
      keywords::bind(productId.asNumber(), "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("CloudSavesLocations for product '{}' is missing", productId)};
  }
  CloudSavesLocationSet read;
  for (const auto& row : rows) {
    read.emplace(sql_fundamentals::readColumn<std::string>(row, "name"),
                 sql_fundamentals::readColumn<std::string>(row, "location"),
                 caseInsensitive(QString::fromStdString(sql_fundamentals::readColumn<std::string>(row, "regex"))));
  }
  locations = std::move(read);
  return {DatabaseOperationResult::Retrieved, {}};
}

CloudSavesLocations::Outcome CloudSavesLocations::store(DatabaseSession& session) const {
  if (productId.empty()) {
    return {DatabaseOperationResult::InvalidData, "Cloud saves locations' product ID cannot be empty while storing"};
  }
  const bool existed = exists(session);
  std::vector<CloudSavesLocation> dropped;
  if (existed) {
    CloudSavesLocations stored(productId, {});
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    std::set_difference(stored.locations.begin(), stored.locations.end(), locations.begin(), locations.end(),
                        std::back_inserter(dropped), LocationCompare{});
  }
  const auto productNumber = productId.asNumber();
  WriteStatement upsert(session);
  upsert << "INSERT INTO CloudSavesLocations (productId, location, name, regex) VALUES (" +
                sql_fundamentals::internals::repeatedPlaceholders("?, ?, ?, ?", locations.size(), "), (") +
                ") ON CONFLICT (productId, location) DO UPDATE SET name = excluded.name, regex = excluded.regex;";
  for (const auto& location : locations) {
    upsert, keywords::bind(productNumber), keywords::bind(location.location()), keywords::bind(location.name()),
        keywords::bind(patternOf(location));
  }
  upsert, keywords::now;
  std::vector<Poco::Data::AbstractBinding::Ptr> droppedTexts;
  for (const auto& location : dropped) droppedTexts.push_back(keywords::bind(location.location()));
  internals::deleteProductRowsWith(session, "CloudSavesLocations", "productId", productId, "location", droppedTexts);
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void CloudSavesLocations::remove(DatabaseSession& session) const {
  internals::deleteProductRows(session, "CloudSavesLocations", "productId", productId);
}

bool CloudSavesLocations::exists(DatabaseSession& session) const {
  return internals::hasProductRows(session, "CloudSavesLocations", "productId", productId);
}

bool operator==(const CloudSavesLocations& left, const CloudSavesLocations& right) {
  return left.productId == right.productId &&
         std::equal(left.locations.begin(), left.locations.end(), right.locations.begin(), right.locations.end());
}

CloudSavesConfiguration::CloudSavesConfiguration(ProductId productId)
    : CloudSavesConfiguration(std::move(productId), CloudSavesLocationSet{}, false) {}

CloudSavesConfiguration::CloudSavesConfiguration(ProductId productId, CloudSavesLocationSet locations, bool enabled)
    : CloudSavesConfiguration(productId, enabled, CloudSavesLocations(productId, std::move(locations))) {}

CloudSavesConfiguration::CloudSavesConfiguration(ProductId productId, bool enabled, CloudSavesLocations locations)
    : productId(std::move(productId)), locations(std::move(locations)), enabled(enabled) {
  if (this->productId.empty()) {
    throw error_handling::TracedError("Cloud saves configuration's product ID may not be empty");
  }
}

// The locations are the document's own texts: outside input, confined by the synchronisation.
CloudSavesConfiguration::CloudSavesConfiguration(ProductId productId, const json::Object& cloudStorage)
    : CloudSavesConfiguration(std::move(productId)) {
  CloudSavesLocationSet read;
  for (const auto& element : cloudStorage.get<json::Array<json::Object>>("locations", cloudSavesJsonContext).values()) {
    auto regex = caseInsensitive(QString());
    if (auto pattern = element.get<fundamentals::Optional<std::string>>("regex", cloudSavesJsonContext)) {
      regex.setPattern(QString::fromStdString(*pattern));
    }
    auto location = element.get<std::string>("location", cloudSavesJsonContext);
    auto name = element.get<std::string>("name", cloudSavesJsonContext);
    read.emplace(std::move(name), std::move(location), regex);
  }
  locations = CloudSavesLocations(this->productId, std::move(read));
  enabled = cloudStorage.get<bool>("enabled", cloudSavesJsonContext);
}

CloudSavesConfiguration::Outcome CloudSavesConfiguration::retrieve(DatabaseSession& session) {
  if (productId.empty()) {
    return {DatabaseOperationResult::InvalidData,
            "Cloud saves configuration's product ID cannot be empty while retrieving"};
  }
  ReadStatement statement(session);
  statement >> "SELECT enabled FROM CloudSavesConfiguration WHERE productId = :productId;",
      keywords::bind(productId.asNumber(), "productId"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Cloud saves configuration for product '{}' is missing", productId)};
  }
  const bool readEnabled = sql_fundamentals::readColumn<bool>(rows.row(0), "enabled");
  CloudSavesLocations readLocations(productId, {});
  if (internals::hasStoredEntry(session, readLocations)) session >> readLocations;
  locations = std::move(readLocations);
  enabled = readEnabled;
  return {DatabaseOperationResult::Retrieved, {}};
}

CloudSavesConfiguration::Outcome CloudSavesConfiguration::store(DatabaseSession& session) const {
  if (productId.empty()) {
    return {DatabaseOperationResult::InvalidData,
            "Cloud saves configuration's product ID cannot be empty while storing"};
  }
  const bool existed = exists(session);
  const auto productNumber = productId.asNumber();
  if (existed) {
    CloudSavesConfiguration stored(productId);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << "UPDATE CloudSavesConfiguration SET enabled = :enabled WHERE productId = :productId;",
        keywords::bind(enabled, "enabled"), keywords::bind(productNumber, "productId"), keywords::now;
  } else {
    WriteStatement(session)
        << "INSERT INTO CloudSavesConfiguration (productId, enabled) VALUES (:productId, :enabled);",
        keywords::bind(productNumber, "productId"), keywords::bind(enabled, "enabled"), keywords::now;
  }
  if (locations.locations.empty()) {
    sql_fundamentals::deleteEntry(session, locations);
  } else {
    session << locations;
  }
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

void CloudSavesConfiguration::remove(DatabaseSession& session) const {
  internals::deleteProductRows(session, "CloudSavesConfiguration", "productId", productId);
}

bool CloudSavesConfiguration::exists(DatabaseSession& session) const {
  return internals::hasProductRows(session, "CloudSavesConfiguration", "productId", productId);
}

bool operator==(const CloudSavesConfiguration& left, const CloudSavesConfiguration& right) {
  return &left == &right ||
         (left.productId == right.productId && left.enabled == right.enabled && left.locations == right.locations);
}

std::ostream& operator<<(std::ostream& stream, const CloudSavesConfiguration& configuration) {
  return stream << fmt::format("{}", configuration);
}

}  // namespace tavrel::product_management

auto fmt::formatter<tavrel::product_management::CloudSavesLocation>::format(
    const tavrel::product_management::CloudSavesLocation& location, format_context& context) const
    -> decltype(context.out()) {
  return fmt::format_to(context.out(), "Location: '{}', name: '{}', filtering on: '{}'", location.location(),
                        location.name(), location.regex().pattern().toStdString());
}

auto fmt::formatter<tavrel::product_management::CloudSavesLocations>::format(
    const tavrel::product_management::CloudSavesLocations& locations, format_context& context) const
    -> decltype(context.out()) {
  return fmt::format_to(context.out(), "{}", fmt::join(locations.locations, "; "));
}

auto fmt::formatter<tavrel::product_management::CloudSavesConfiguration>::format(
    const tavrel::product_management::CloudSavesConfiguration& configuration, format_context& context) const
    -> decltype(context.out()) {
  return fmt::format_to(context.out(), "Cloud saves configuration for '{}': enabled={}, locations=({})",
                        configuration.productId, configuration.enabled, configuration.locations);
}
