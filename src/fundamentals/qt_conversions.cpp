#include "fundamentals/qt_conversions.h"

#include <ostream>

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

QStringList toStringList(const std::vector<std::string>& texts) {
  QStringList result;
  result.reserve(static_cast<int>(texts.size()));
  for (const auto& text : texts) result.append(string_algorithms::toQString(text));
  return result;
}

std::vector<std::string> toVectorString(const QStringList& texts) {
  std::vector<std::string> result;
  result.reserve(static_cast<std::size_t>(texts.size()));
  for (const auto& text : texts) result.push_back(text.toStdString());
  return result;
}

QByteArray toQByteArray(const std::string& text) { return QByteArray{text.data(), static_cast<int>(text.size())}; }

QTime toQTime(const std::string& text) {
  const QTime time = QTime::fromString(string_algorithms::toQString(text), Qt::TextDate);
  if (!time.isValid()) {
    throw error_handling::TracedError{"The supplied time string '" + text + "' is not valid."};
  }
  return time;
}

Optional<std::uint64_t> toOptionalUint64(const QVariant& value) {
  if (value.isNull()) return nullopt;
  bool converted = false;
  const auto number = value.toULongLong(&converted);
  if (!converted) return nullopt;
  return static_cast<std::uint64_t>(number);
}

namespace internals {

QVariant ToVariant::operator()(std::nullopt_t) const { return {}; }

QVariant ToVariant::operator()(const Optional<std::string>& text) const {
  if (!text) return {};
  return string_algorithms::toQString(*text);
}

}  // namespace internals

}  // namespace tavrel::fundamentals

namespace {

std::string textOf(const QStringList& texts) {
  std::string result = "'";
  for (int index = 0; index < texts.size(); ++index) {
    if (index > 0) result += "', '";
    result += texts[index].toStdString();
  }
  return result + "'";
}

std::string textOf(const QTime& time, std::string_view qtFormat) {
  if (qtFormat.empty()) return time.toString(Qt::ISODateWithMs).toStdString();
  return time.toString(QString::fromUtf8(qtFormat.data(), static_cast<int>(qtFormat.size()))).toStdString();
}

}  // namespace

std::ostream& operator<<(std::ostream& stream, const QString& text) { return stream << text.toStdString(); }

std::ostream& operator<<(std::ostream& stream, const QByteArray& bytes) {
  return stream.write(bytes.constData(), bytes.size());
}

std::ostream& operator<<(std::ostream& stream, const QStringList& texts) { return stream << textOf(texts); }

std::ostream& operator<<(std::ostream& stream, const QPoint& point) { return stream << fmt::format("{}", point); }

std::ostream& operator<<(std::ostream& stream, const QSize& size) { return stream << fmt::format("{}", size); }

std::ostream& operator<<(std::ostream& stream, const QTime& time) { return stream << textOf(time, {}); }

fmt::format_context::iterator fmt::formatter<QString>::format(const QString& value, format_context& context) const {
  return formatter<std::string_view>::format(value.toStdString(), context);
}

fmt::format_context::iterator fmt::formatter<QByteArray>::format(const QByteArray& value,
                                                                 format_context& context) const {
  return formatter<std::string_view>::format(
      std::string_view{value.constData(), static_cast<std::size_t>(value.size())}, context);
}

fmt::format_context::iterator fmt::formatter<QStringList>::format(const QStringList& value,
                                                                  format_context& context) const {
  return formatter<std::string_view>::format(textOf(value), context);
}

fmt::format_context::iterator fmt::formatter<QPoint>::format(const QPoint& value, format_context& context) const {
  return formatter<std::string_view>::format(fmt::format("({}, {})", value.x(), value.y()), context);
}

fmt::format_context::iterator fmt::formatter<QSize>::format(const QSize& value, format_context& context) const {
  return formatter<std::string_view>::format(fmt::format("({} x {})", value.width(), value.height()), context);
}

fmt::format_context::iterator fmt::formatter<QTime>::format(const QTime& time, format_context& context) const {
  return fmt::format_to(context.out(), "{}", textOf(time, qtFormat));
}
