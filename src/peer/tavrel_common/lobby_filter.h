#pragma once
// Filters on lobby properties that a game adds before it asks for the lobby list, and their
// JSON form in that request: {"key": "level", "value": 10, "type": "ge"}. The server does the
// filtering; the peer only carries them.
//
//   tavrel::common_1_92_2::LobbyFilters filters;
//   filters.insert(std::make_shared<tavrel::common_1_92_2::NumericalLobbyFilter>(
//       "level", 10, tavrel::common_1_92_2::COMPARISON_TYPE_GREATER_OR_EQUAL));
//   tavrel::common::LobbyFiltersJsonConverter::Convert(filters, body.InsertArray("filters"));
//
// A getter that does not apply to a filter's kind throws zarn_1_92_2::NotImplementedError;
// the writers and the ordering never call one.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace zarn {
class JsonObject;
class JsonArray;
}  // namespace zarn

namespace tavrel::common_1_92_2 {

enum LobbyFilterType {
  LOBBY_FILTER_TYPE_STRING = 0,
  LOBBY_FILTER_TYPE_NUMERICAL = 1,
  LOBBY_FILTER_TYPE_NEAR_VALUE = 2,
};

// The game interface's numbers; JSON "eq", "ne", "gt", "ge", "lt", "le".
enum ComparisonType {
  COMPARISON_TYPE_EQUAL = 0,
  COMPARISON_TYPE_NOT_EQUAL = 1,
  COMPARISON_TYPE_GREATER = 2,
  COMPARISON_TYPE_GREATER_OR_EQUAL = 3,
  COMPARISON_TYPE_LESS = 4,
  COMPARISON_TYPE_LESS_OR_EQUAL = 5,
};

class ILobbyFilter {
public:
  virtual ~ILobbyFilter() = default;
  virtual LobbyFilterType GetType() const = 0;
  virtual const std::string& GetKey() const = 0;
  virtual const std::string& GetStringValue() const = 0;
  virtual std::int32_t GetIntegerValue() const = 0;
  virtual ComparisonType GetComparisonType() const = 0;
  // By kind, key, value, then comparison type (not for near-value filters).
  virtual bool operator<(const ILobbyFilter& other) const = 0;
};

class BaseLobbyFilter : public ILobbyFilter {
public:
  const std::string& GetKey() const override { return key_; }
  bool operator<(const ILobbyFilter& other) const override;

protected:
  explicit BaseLobbyFilter(const std::string& key) : key_(key) {}

private:
  std::string key_;
};

class StringLobbyFilter : public BaseLobbyFilter {
public:
  StringLobbyFilter(const std::string& key, const std::string& value, ComparisonType comparison)
      : BaseLobbyFilter(key), value_(value), comparison_(comparison) {}

  LobbyFilterType GetType() const override { return LOBBY_FILTER_TYPE_STRING; }
  const std::string& GetStringValue() const override { return value_; }
  std::int32_t GetIntegerValue() const override;
  ComparisonType GetComparisonType() const override { return comparison_; }

private:
  std::string value_;
  ComparisonType comparison_;
};

class NumericalLobbyFilter : public BaseLobbyFilter {
public:
  NumericalLobbyFilter(const std::string& key, std::int32_t value, ComparisonType comparison)
      : BaseLobbyFilter(key), value_(value), comparison_(comparison) {}

  LobbyFilterType GetType() const override { return LOBBY_FILTER_TYPE_NUMERICAL; }
  const std::string& GetStringValue() const override;
  std::int32_t GetIntegerValue() const override { return value_; }
  ComparisonType GetComparisonType() const override { return comparison_; }

private:
  std::int32_t value_;
  ComparisonType comparison_;
};

// Lobbies whose number is near `value`.
class NearValueLobbyFilter : public BaseLobbyFilter {
public:
  NearValueLobbyFilter(const std::string& key, std::int32_t value) : BaseLobbyFilter(key), value_(value) {}

  LobbyFilterType GetType() const override { return LOBBY_FILTER_TYPE_NEAR_VALUE; }
  const std::string& GetStringValue() const override;
  std::int32_t GetIntegerValue() const override { return value_; }
  ComparisonType GetComparisonType() const override;

private:
  std::int32_t value_;
};

// Ordered by the filters' addresses: equal filters are all kept.
using LobbyFilters = std::set<std::shared_ptr<ILobbyFilter>>;

}  // namespace tavrel::common_1_92_2

namespace tavrel::common {

class LobbyFilterJsonConverter {
public:
  // "key", "value" (a number, or a string for string filters) and "type" ("~c" for near
  // value, "" for a comparison type outside the table).
  static void Convert(const common_1_92_2::ILobbyFilter& filter, zarn::JsonObject& json);
};

class LobbyFiltersJsonConverter {
public:
  // One object appended per filter, in the set's order.
  static void Convert(const common_1_92_2::LobbyFilters& filters, zarn::JsonArray json);
};

}  // namespace tavrel::common
