#include "peer/tavrel_common/lobby_filter.h"

#include <json/value.h>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {

namespace {

const char* ComparisonText(ComparisonType comparison) {
  static const char* const kTexts[] = {"eq", "ne", "gt", "ge", "lt", "le"};
  const int number = static_cast<int>(comparison);
  return number >= 0 && number <= COMPARISON_TYPE_LESS_OR_EQUAL ? kTexts[number] : "";
}

}  // namespace

bool BaseLobbyFilter::operator<(const ILobbyFilter& other) const {
  if (GetType() != other.GetType()) return GetType() < other.GetType();
  if (GetKey() != other.GetKey()) return GetKey() < other.GetKey();
  if (GetType() == LOBBY_FILTER_TYPE_STRING) {
    if (GetStringValue() != other.GetStringValue()) return GetStringValue() < other.GetStringValue();
  } else if (GetIntegerValue() != other.GetIntegerValue()) {
    return GetIntegerValue() < other.GetIntegerValue();
  }
  return GetType() != LOBBY_FILTER_TYPE_NEAR_VALUE && GetComparisonType() < other.GetComparisonType();
}

std::int32_t StringLobbyFilter::GetIntegerValue() const { throw zarn_1_92_2::NotImplementedError(); }

const std::string& NumericalLobbyFilter::GetStringValue() const { throw zarn_1_92_2::NotImplementedError(); }

const std::string& NearValueLobbyFilter::GetStringValue() const { throw zarn_1_92_2::NotImplementedError(); }

ComparisonType NearValueLobbyFilter::GetComparisonType() const { throw zarn_1_92_2::NotImplementedError(); }

}  // namespace tavrel::common_1_92_2

namespace tavrel::common {

using common_1_92_2::LOBBY_FILTER_TYPE_NEAR_VALUE;
using common_1_92_2::LOBBY_FILTER_TYPE_STRING;

void LobbyFilterJsonConverter::Convert(const common_1_92_2::ILobbyFilter& filter, zarn::JsonObject& json) {
  Json::Value& object = json.GetRawValue();
  object["key"] = filter.GetKey();
  if (filter.GetType() == LOBBY_FILTER_TYPE_STRING) {
    object["value"] = filter.GetStringValue();
  } else {
    object["value"] = filter.GetIntegerValue();
  }
  object["type"] = filter.GetType() == LOBBY_FILTER_TYPE_NEAR_VALUE
                       ? "~c"
                       : common_1_92_2::ComparisonText(filter.GetComparisonType());
}

void LobbyFiltersJsonConverter::Convert(const common_1_92_2::LobbyFilters& filters, zarn::JsonArray json) {
  for (const auto& filter : filters) {
    zarn::JsonObject item = json.InsertObject();
    LobbyFilterJsonConverter::Convert(*filter, item);
  }
}

}  // namespace tavrel::common
