#pragma once
// Moving values between result rows, bindings and program values, as every record type does:
// reading a column by name (with the system's error naming the column), nullable columns as
// `Optional`, time points stored as whole seconds, milliseconds or minutes, and the checked
// conversions between signed and unsigned 64-bit ids.
//
//   auto id = readColumn<std::uint64_t>(row, "id");
//   auto name = optionals::readNullableColumn<std::string>(row, "name");
//   auto added = readColumn<std::chrono::sys_seconds, std::chrono::seconds>(row, "addedAt");
//   WriteStatement(session) << "UPDATE Users SET seenAt=:seenAt;",
//       bindTimePoint<std::chrono::sys_seconds, std::chrono::seconds>(seen, "seenAt"), now;

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <Poco/Data/Binding.h>
#include <Poco/Data/LOB.h>
#include <Poco/Nullable.h>

#include "fundamentals/optional.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::sql_fundamentals {

// Defined for std::uint8_t, bool, std::uint32_t, std::uint64_t and std::string. A bound
// std::uint64_t reads back unchanged, also above 2^63 (SQLite stores it as the signed number
// with the same bits).
template <typename T>
T readColumn(const Poco::Data::Row& row, const std::string& column);

namespace internals {
std::int64_t readTimeCount(const Poco::Data::Row& row, const std::string& column);
fundamentals::Optional<std::int64_t> readNullableTimeCount(const Poco::Data::Row& row, const std::string& column);
}  // namespace internals

// A time point stored as a signed 64-bit count of `StoredUnit`.
template <typename TimePoint, typename StoredUnit>
TimePoint readColumn(const Poco::Data::Row& row, const std::string& column) {
  return TimePoint(
      std::chrono::duration_cast<typename TimePoint::duration>(StoredUnit(internals::readTimeCount(row, column))));
}

// The count of `StoredUnit`, truncated toward zero.
template <typename TimePoint, typename StoredUnit>
Poco::Data::AbstractBinding::Ptr bindTimePoint(const TimePoint& time, const std::string& name) {
  const auto count = static_cast<Poco::Int64>(std::chrono::duration_cast<StoredUnit>(time.time_since_epoch()).count());
  return Poco::Data::Keywords::bind(count, name);
}

// Throws `TracedError` for 2^63 and above.
std::int64_t unsignedToSignedInt64(std::uint64_t value);
// Throws `TracedError` for a negative value.
std::uint64_t signedToUnsignedInt64(std::int64_t value);

// Every single quote doubled, for the rare SQL text that cannot take a bound value.
std::string escapeQuotes(const std::string& text);

// The bytes as a BLOB value, so that they compare byte for byte and keep embedded zeros.
Poco::Data::BLOB toBlob(std::string_view bytes);

namespace optionals {

// Defined for std::int8_t, bool, double, std::uint64_t and std::string.
template <typename T>
fundamentals::Optional<T> readNullableColumn(const Poco::Data::Row& row, const std::string& column);

template <typename TimePoint, typename StoredUnit>
fundamentals::Optional<TimePoint> readNullableColumn(const Poco::Data::Row& row, const std::string& column) {
  const auto count = internals::readNullableTimeCount(row, column);
  if (!count) return fundamentals::nullopt;
  return TimePoint(std::chrono::duration_cast<typename TimePoint::duration>(StoredUnit(*count)));
}

// The value when set, else the library's null of the type. Defined for double, bool,
// std::uint64_t and std::string.
template <typename T>
Poco::Data::AbstractBinding::Ptr bindNullableValue(const fundamentals::Optional<T>& value, const std::string& name);

Poco::Nullable<Poco::UInt64> optionalUInt64ToNullable(const fundamentals::Optional<std::uint64_t>& value);

}  // namespace optionals
}  // namespace tavrel::sql_fundamentals
