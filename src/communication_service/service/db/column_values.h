#pragma once
// How the gameplay and cloud-save tables store numbers, flags and times as column texts, and
// the column readers that turn them back into record fields. A reader reports FAILURE for an
// absent or unreadable column, which drops the row from the result.

#include <cstdint>
#include <optional>
#include <string>

#include "communication_service/zarn_utils/database/query/abstract_query.h"
#include "communication_service/zarn_utils/simple_id.h"

namespace zarn {
class Time;
}

namespace tavrel::communication_service::db::internals {

using Column = std::optional<std::string>;

zarn::db::DatabaseOperationResultCode ResultOf(bool success);

// Fixed-point with six decimals ("%f"); absent (NULL) for NaN and infinity, which are no SQL
// numbers, so that a NOT NULL column refuses them.
std::optional<std::string> FloatText(double value);
// "%04d-%02d-%02dT%02d:%02d:%02d+00:00" in UTC, whole seconds.
std::string TimeText(const zarn::Time& time);

bool ReadText(const Column& column, std::string& value);
bool ReadBool(const Column& column, bool& value);
bool ReadInt32(const Column& column, std::int32_t& value);
bool ReadUint32(const Column& column, std::uint32_t& value);
bool ReadFloat(const Column& column, float& value);
bool ReadDouble(const Column& column, double& value);
// NULL gives 0.
bool ReadOptionalTime(const Column& column, zarn::Time& value);

template <typename Tag>
bool ReadId(const Column& column, zarn::SimpleID<Tag>& id) {
  return column && zarn::SimpleID<Tag>::Parse(*column, id);
}

}  // namespace tavrel::communication_service::db::internals
