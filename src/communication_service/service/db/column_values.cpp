#include "communication_service/service/db/column_values.h"

#include <boost/lexical_cast.hpp>
#include <cmath>

#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time.h"

namespace tavrel::communication_service::db::internals {

zarn::db::DatabaseOperationResultCode ResultOf(bool success) {
  return success ? zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS : zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
}

std::optional<std::string> FloatText(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  return zarn::String::Format("%f", value);
}

std::string TimeText(const zarn::Time& time) { return time.ToISO8601String(); }

bool ReadText(const Column& column, std::string& value) {
  if (!column) return false;
  value = *column;
  return true;
}

bool ReadBool(const Column& column, bool& value) { return column && zarn::String::Parse(*column, value); }

bool ReadInt32(const Column& column, std::int32_t& value) { return column && zarn::String::Parse(*column, value); }

bool ReadUint32(const Column& column, std::uint32_t& value) { return column && zarn::String::Parse(*column, value); }

template <typename Number>
bool ReadDecimal(const Column& column, Number& value) {
  if (!column) return false;
  try {
    value = boost::lexical_cast<Number>(*column);
    return true;
  } catch (const boost::bad_lexical_cast&) {
    return false;
  }
}

bool ReadFloat(const Column& column, float& value) { return ReadDecimal(column, value); }

bool ReadDouble(const Column& column, double& value) { return ReadDecimal(column, value); }

bool ReadOptionalTime(const Column& column, zarn::Time& value) {
  if (!column) {
    value = zarn::Time();
    return true;
  }
  return zarn::Time::ParseISO8601String(*column, value);
}

}  // namespace tavrel::communication_service::db::internals
