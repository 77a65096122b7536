#include "fundamentals/version.h"

#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

#include <QString>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

namespace {

constexpr std::uint16_t maximumPart = std::numeric_limits<std::uint16_t>::max();

// A part outside 0 to 65535 is refused rather than wrapped, so "70000" never reads as 4464.
std::uint16_t toPart(const std::string& part) {
  const int number = std::stoi(part, nullptr, 10);
  if (number < 0 || number > maximumPart) {
    throw std::out_of_range{"The version part '" + part + "' is outside 0 to 65535."};
  }
  return static_cast<std::uint16_t>(number);
}

}  // namespace

Version::Version(const std::string& text) {
  const auto parts = string_algorithms::split(text, '.', false);
  if (parts.size() < 2 || parts.size() > 4) {
    throw error_handling::TracedError{"The version '" + text +
                                      "' does not conform to the format Major.Minor.[Patch.Build]."};
  }
  try {
    major_ = toPart(parts[0]);
    minor_ = toPart(parts[1]);
    if (parts.size() >= 3) patch_ = toPart(parts[2]);
    if (parts.size() == 4) build_ = toPart(parts[3]);
  } catch (const std::exception& error) {
    throw error_handling::TracedError{"Failed to convert the version '" + text + "' to integers.", error};
  }
}

Version::Version(const QString& text) : Version{text.toStdString()} {}

Version::Version(const char* text) : Version{std::string{text}} {}

std::string Version::str(bool full) const { return full ? fmt::format("{:f}", *this) : fmt::format("{:s}", *this); }

Version Version::previousMajor() const {
  if (major_ == 0) {
    throw error_handling::TracedError{"There cannot be a major version before zero!"};
  }
  return {static_cast<std::uint16_t>(major_ - 1), maximumPart, maximumPart, maximumPart};
}

Version Version::previousMinor() const {
  if (minor_ == 0) return previousMajor();
  return {major_, static_cast<std::uint16_t>(minor_ - 1), maximumPart, maximumPart};
}

Version Version::previousPatch() const {
  if (patch_ == 0) return previousMinor();
  return {major_, minor_, static_cast<std::uint16_t>(patch_ - 1), maximumPart};
}

Version Version::previousBuild() const {
  if (build_ == 0) return previousPatch();
  return {major_, minor_, patch_, static_cast<std::uint16_t>(build_ - 1)};
}

Version Version::nextMajor() const {
  if (major_ == maximumPart) {
    throw error_handling::TracedError{"There cannot be a major version after the maximum integer value!"};
  }
  return {static_cast<std::uint16_t>(major_ + 1), 0, 0, 0};
}

Version Version::nextMinor() const {
  if (minor_ == maximumPart) return nextMajor();
  return {major_, static_cast<std::uint16_t>(minor_ + 1), 0, 0};
}

Version Version::nextPatch() const {
  if (patch_ == maximumPart) return nextMinor();
  return {major_, minor_, static_cast<std::uint16_t>(patch_ + 1), 0};
}

Version Version::nextBuild() const {
  if (build_ == maximumPart) return nextPatch();
  return {major_, minor_, patch_, static_cast<std::uint16_t>(build_ + 1)};
}

std::ostream& operator<<(std::ostream& stream, const Version& version) { return stream << version.str(true); }

}  // namespace tavrel::fundamentals
