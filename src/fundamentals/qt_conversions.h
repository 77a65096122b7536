#pragma once
// Conversions between the standard strings and containers of the client's code and Qt's own
// types, and how Qt values print in logs: every printer below writes, through stream output
// or brace formatting, the value's natural text (a `QString` as its UTF-8).
//
//   QStringList arguments = fundamentals::toStringList({"--verify", "--debug"});
//   QTime start = fundamentals::toQTime("22:30");       // throws for "25:00"
//   fmt::format("{:hh:mm}", start);                     // "22:30", a Qt time format
//   fmt::format("{}", QSize{800, 600});                 // "(800 x 600)"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fundamentals/optional.h"

class QByteArray;
class QPoint;
class QSize;
class QString;
class QStringList;
class QTime;
class QVariant;

namespace tavrel::fundamentals {

QStringList toStringList(const std::vector<std::string>& texts);
std::vector<std::string> toVectorString(const QStringList& texts);
QByteArray toQByteArray(const std::string& text);
// Hours and minutes with optional seconds ("22:30", "22:30:15"); anything else throws
// `TracedError`.
QTime toQTime(const std::string& text);
// Empty for a null variant and for one that does not convert to a number.
Optional<std::uint64_t> toOptionalUint64(const QVariant& value);

namespace internals {

// Turns optional values into variants, the empty ones into a null variant.
struct ToVariant {
  QVariant operator()(std::nullopt_t) const;
  QVariant operator()(const Optional<std::string>& text) const;
};

}  // namespace internals

}  // namespace tavrel::fundamentals

std::ostream& operator<<(std::ostream& stream, const QString& text);
std::ostream& operator<<(std::ostream& stream, const QByteArray& bytes);
std::ostream& operator<<(std::ostream& stream, const QStringList& texts);
std::ostream& operator<<(std::ostream& stream, const QPoint& point);
std::ostream& operator<<(std::ostream& stream, const QSize& size);
std::ostream& operator<<(std::ostream& stream, const QTime& time);

// The text forms take the standard string specifiers (width, fill, alignment, precision),
// applied to the whole text.
#define TAVREL_QT_TEXT_FORMATTER(Type)                                                 \
  template <>                                                                          \
  struct fmt::formatter<Type> : fmt::formatter<std::string_view> {                     \
    format_context::iterator format(const Type& value, format_context& context) const; \
  };

TAVREL_QT_TEXT_FORMATTER(QString)
TAVREL_QT_TEXT_FORMATTER(QByteArray)
TAVREL_QT_TEXT_FORMATTER(QStringList)
TAVREL_QT_TEXT_FORMATTER(QPoint)
TAVREL_QT_TEXT_FORMATTER(QSize)

#undef TAVREL_QT_TEXT_FORMATTER

// Everything up to the closing brace is a Qt time format ("{:hh:mm}"); without one the time
// prints as "HH:mm:ss.zzz".
template <>
struct fmt::formatter<QTime> {
  std::string_view qtFormat;

  constexpr auto parse(format_parse_context& context) {
    auto it = context.begin();
    auto end = it;
    while (end != context.end() && *end != '}') ++end;
    qtFormat = std::string_view{it, static_cast<std::size_t>(end - it)};
    return end;
  }

  format_context::iterator format(const QTime& time, format_context& context) const;
};
