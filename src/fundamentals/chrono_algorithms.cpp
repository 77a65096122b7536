#include "fundamentals/chrono_algorithms.h"

#include <QDateTime>
#include <QString>

#include <fmt/format.h>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals::chrono_algorithms {

EpochTimePoint epochNow() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

EpochTimePoint floorEpochTimePoint(EpochTimePoint time, std::chrono::seconds step) {
  return time - time.time_since_epoch() % step;
}

EpochMicroseconds parseIso8601(std::string_view text) {
  const auto parsed = QDateTime::fromString(QString::fromUtf8(text.data(), static_cast<int>(text.size())), Qt::ISODate);
  if (!parsed.isValid()) {
    throw error_handling::TracedError(fmt::format("Failed to parse ISO 8601 date: {}", text));
  }
  return EpochMicroseconds(std::chrono::milliseconds(parsed.toMSecsSinceEpoch()));
}

std::string asIso8601(EpochMicroseconds time) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  const auto instant = QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::UTC);
  return instant.toString(Qt::ISODate).toStdString();
}

std::string iso8601Now() {
  return asIso8601(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

}  // namespace tavrel::fundamentals::chrono_algorithms
