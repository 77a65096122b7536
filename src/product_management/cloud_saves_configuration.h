#pragma once
// The cloud-saves part of a product's configuration: whether the product's saves go to cloud
// storage, and the named folders the game writes them to, each with a filter expression.
//
//   CloudSavesConfiguration saves(productId, *document.get<json::Object>("cloudStorage"));
//   db.session() << saves;                       // writes only what changed
//   for (const auto& location : saves.locations.locations) sync(location.name, location.location);
//
// The location texts come from the product's configuration document (or a local override) and
// are kept as given, system tags included. They are outside input: the cloud-save
// synchronisation that turns them into folders must confine them to the folders it allows.

#include <iosfwd>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <QRegularExpression>

#include "fundamentals/product_id.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::json {
class Object;
}

namespace tavrel::product_management {

class CloudSavesLocation {
public:
  // The expression keeps its pattern and gets the case-insensitive option alone.
  CloudSavesLocation(std::string name, std::string location, const QRegularExpression& regex);

  const std::string& name() const { return name_; }
  const std::string& location() const { return location_; }
  const QRegularExpression& regex() const { return regex_; }

  friend bool operator==(const CloudSavesLocation& left, const CloudSavesLocation& right);
  // By location, then name, then pattern.
  friend bool operator<(const CloudSavesLocation& left, const CloudSavesLocation& right);

private:
  std::string name_;
  std::string location_;
  QRegularExpression regex_;
};

// "Location: '{location}', name: '{name}', filtering on: '{pattern}'".
std::ostream& operator<<(std::ostream& stream, const CloudSavesLocation& location);

// By the location texts alone, byte by byte: a set holds one location per folder text.
struct LocationCompare {
  bool operator()(const CloudSavesLocation& left, const CloudSavesLocation& right) const {
    return left.location() < right.location();
  }
};

using CloudSavesLocationSet = std::set<CloudSavesLocation, LocationCompare>;

class CloudSavesLocations : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Throws `TracedError` for an empty product id.
  CloudSavesLocations(fundamentals::ProductId productId, CloudSavesLocationSet locations);

  // `MissingEntity` when the product has no location rows.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // For a non-empty set: one upsert of all locations, one delete of the dropped ones.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const CloudSavesLocations& left, const CloudSavesLocations& right);

  CloudSavesLocationSet locations;
  fundamentals::ProductId productId;
};

class CloudSavesConfiguration : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // No locations, not enabled: the key of a read. Throws `TracedError` for an empty product id
  // (as do all constructors).
  explicit CloudSavesConfiguration(fundamentals::ProductId productId);
  CloudSavesConfiguration(fundamentals::ProductId productId, CloudSavesLocationSet locations, bool enabled);
  CloudSavesConfiguration(fundamentals::ProductId productId, bool enabled, CloudSavesLocations locations);
  // From the "cloudStorage" object: "locations" (required array of {name, location, regex?})
  // and "enabled" (required). The first element of a location text wins. Throws `JsonError`.
  CloudSavesConfiguration(fundamentals::ProductId productId, const json::Object& cloudStorage);

  // `MissingEntity` without a configuration row; no location rows read as no locations.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // The location rows go with the configuration row.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const CloudSavesConfiguration& left, const CloudSavesConfiguration& right);

  fundamentals::ProductId productId;
  CloudSavesLocations locations;
  bool enabled = false;
};

// "Cloud saves configuration for '{id}': enabled={}, locations=({locations joined by "; "})".
std::ostream& operator<<(std::ostream& stream, const CloudSavesConfiguration& configuration);

}  // namespace tavrel::product_management

template <>
struct fmt::formatter<tavrel::product_management::CloudSavesLocation> : fmt::formatter<std::string_view> {
  auto format(const tavrel::product_management::CloudSavesLocation& location, format_context& context) const
      -> decltype(context.out());
};

template <>
struct fmt::formatter<tavrel::product_management::CloudSavesLocations> : fmt::formatter<std::string_view> {
  auto format(const tavrel::product_management::CloudSavesLocations& locations, format_context& context) const
      -> decltype(context.out());
};

template <>
struct fmt::formatter<tavrel::product_management::CloudSavesConfiguration> : fmt::formatter<std::string_view> {
  auto format(const tavrel::product_management::CloudSavesConfiguration& configuration, format_context& context) const
      -> decltype(context.out());
};
