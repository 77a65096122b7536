#include "sql_fundamentals/database_columns.h"

#include <limits>
#include <memory>
#include <type_traits>

#include <Poco/Data/Row.h>
#include <Poco/Exception.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "fundamentals/scope_executor.h"
#include "sql_fundamentals/database_errors.h"

namespace tavrel::sql_fundamentals {
namespace {

// The library's lookup is not const, though it changes nothing.
Poco::Dynamic::Var& valueOf(const Poco::Data::Row& row, const std::string& column) {
  return const_cast<Poco::Data::Row&>(row)[column];
}

template <typename Read>
auto readOrThrow(const std::string& message, Read read) {
  try {
    return read();
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError(message, error);
  }
}

// SQLite keeps integers signed: an unsigned 64-bit value above the signed range is bound as the
// negative number with the same bits, and so it is read back.
template <typename T>
T convertColumnValue(const Poco::Dynamic::Var& value) {
  if constexpr (std::is_same_v<T, std::uint64_t>) {
    if (value.isInteger() && value.isSigned()) return static_cast<std::uint64_t>(value.convert<Poco::Int64>());
  }
  return value.convert<T>();
}

}  // namespace

template <typename T>
T readColumn(const Poco::Data::Row& row, const std::string& column) {
  return readOrThrow("Reading from column '" + column + "' failed.",
                     [&] { return convertColumnValue<T>(valueOf(row, column)); });
}

template std::uint8_t readColumn<std::uint8_t>(const Poco::Data::Row&, const std::string&);
template bool readColumn<bool>(const Poco::Data::Row&, const std::string&);
template std::uint32_t readColumn<std::uint32_t>(const Poco::Data::Row&, const std::string&);
template std::uint64_t readColumn<std::uint64_t>(const Poco::Data::Row&, const std::string&);
template std::string readColumn<std::string>(const Poco::Data::Row&, const std::string&);

namespace internals {

std::int64_t readTimeCount(const Poco::Data::Row& row, const std::string& column) {
  return readOrThrow("Reading time-point from column '" + column + "' failed.",
                     [&] { return valueOf(row, column).convert<Poco::Int64>(); });
}

fundamentals::Optional<std::int64_t> readNullableTimeCount(const Poco::Data::Row& row, const std::string& column) {
  return readOrThrow("Reading null-able time-point from column '" + column + "' failed.",
                     [&]() -> fundamentals::Optional<std::int64_t> {
                       const auto& value = valueOf(row, column);
                       if (value.isEmpty()) return fundamentals::nullopt;
                       return value.convert<Poco::Int64>();
                     });
}

}  // namespace internals

std::int64_t unsignedToSignedInt64(std::uint64_t value) {
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw error_handling::TracedError(
        fmt::format("Cannot convert unsigned integer {} to signed. It is too large.", value));
  }
  return static_cast<std::int64_t>(value);
}

std::uint64_t signedToUnsignedInt64(std::int64_t value) {
  if (value < 0) {
    throw error_handling::TracedError(
        fmt::format("Cannot convert signed integer {} to unsigned. It is negative.", value));
  }
  return static_cast<std::uint64_t>(value);
}

std::string escapeQuotes(const std::string& text) {
  char* escaped = sqlite3_mprintf("%q", text.c_str());
  const fundamentals::ScopeExecutor release("Freeing sqlite3 string", [escaped] { sqlite3_free(escaped); });
  return escaped ? std::string(escaped) : std::string();
}

Poco::Data::BLOB toBlob(std::string_view bytes) {
  return Poco::Data::BLOB(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

namespace optionals {

template <typename T>
fundamentals::Optional<T> readNullableColumn(const Poco::Data::Row& row, const std::string& column) {
  return readOrThrow("Reading null-able from column '" + column + "' failed.", [&]() -> fundamentals::Optional<T> {
    const auto& value = valueOf(row, column);
    if (value.isEmpty()) return fundamentals::nullopt;
    return convertColumnValue<T>(value);
  });
}

template fundamentals::Optional<std::int8_t> readNullableColumn<std::int8_t>(const Poco::Data::Row&,
                                                                             const std::string&);
template fundamentals::Optional<bool> readNullableColumn<bool>(const Poco::Data::Row&, const std::string&);
template fundamentals::Optional<double> readNullableColumn<double>(const Poco::Data::Row&, const std::string&);
template fundamentals::Optional<std::uint64_t> readNullableColumn<std::uint64_t>(const Poco::Data::Row&,
                                                                                 const std::string&);
template fundamentals::Optional<std::string> readNullableColumn<std::string>(const Poco::Data::Row&,
                                                                             const std::string&);

template <typename T>
Poco::Data::AbstractBinding::Ptr bindNullableValue(const fundamentals::Optional<T>& value, const std::string& name) {
  using Stored = std::conditional_t<std::is_same_v<T, std::uint64_t>, Poco::UInt64, T>;
  if (value) return Poco::Data::Keywords::bind(static_cast<Stored>(*value), name);
  return Poco::Data::Keywords::bind(Poco::Nullable<Stored>(), name);
}

template Poco::Data::AbstractBinding::Ptr bindNullableValue<double>(const fundamentals::Optional<double>&,
                                                                    const std::string&);
template Poco::Data::AbstractBinding::Ptr bindNullableValue<bool>(const fundamentals::Optional<bool>&,
                                                                  const std::string&);
template Poco::Data::AbstractBinding::Ptr bindNullableValue<std::uint64_t>(const fundamentals::Optional<std::uint64_t>&,
                                                                           const std::string&);
template Poco::Data::AbstractBinding::Ptr bindNullableValue<std::string>(const fundamentals::Optional<std::string>&,
                                                                         const std::string&);

Poco::Nullable<Poco::UInt64> optionalUInt64ToNullable(const fundamentals::Optional<std::uint64_t>& value) {
  if (value) return Poco::Nullable<Poco::UInt64>(static_cast<Poco::UInt64>(*value));
  return Poco::Nullable<Poco::UInt64>();
}

}  // namespace optionals
}  // namespace tavrel::sql_fundamentals
