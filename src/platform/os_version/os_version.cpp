#include "platform/os_version/os_version.h"

#include <charconv>
#include <cstdlib>

namespace tavrel::platform::os_version {

namespace {

constexpr int largestPart = 9999;

bool readPart(std::string_view& text, int& part) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), part);
  if (result.ec != std::errc{} || part < 0 || part > largestPart) return false;
  text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
  return true;
}

}  // namespace

std::optional<MacOsVersion> parseMacOsVersion(std::string_view text) {
  MacOsVersion version;
  int* parts[] = {&version.major, &version.minor, &version.micro};
  for (std::size_t index = 0; index < std::size(parts); ++index) {
    if (index > 0) {
      if (text.empty()) return version;
      if (text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    if (!readPart(text, *parts[index])) return std::nullopt;
  }
  if (!text.empty()) return std::nullopt;
  return version;
}

MacOsVersion targetMacOsVersion() {
  const char* setting = std::getenv(targetVersionVariable);
  if (setting == nullptr) return newestKnownMacOsVersion;
  return parseMacOsVersion(setting).value_or(newestKnownMacOsVersion);
}

}  // namespace tavrel::platform::os_version
