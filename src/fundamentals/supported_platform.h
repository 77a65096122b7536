#pragma once
// `SupportedPlatform` is the code of a platform on which a user can own games: the store itself
// ("zarn"), other stores and launchers, consoles. The code is kept as given (never lower-cased)
// and is not checked against the list of known platforms; only the empty code is refused.
//
//   using namespace tavrel::fundamentals::literals;
//   const auto steam = "steam"_platform;
//   isValidExternalPlatform(steam);                      // true
//   isValidExternalPlatform(known_platform::Zarn);       // false
//   fmt::format("{:>8}", steam);                         // "   steam"

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace tavrel::fundamentals {

class SupportedPlatform {
public:
  // "unknown".
  SupportedPlatform();
  // Throw `TracedError` "Supported platform value cannot be empty" for the empty code.
  SupportedPlatform(const std::string& code);
  SupportedPlatform(std::string&& code);
  static SupportedPlatform create(std::string code);

  const std::string& str() const { return code_; }

  friend bool operator==(const SupportedPlatform&, const SupportedPlatform&) = default;
  friend std::strong_ordering operator<=>(const SupportedPlatform&, const SupportedPlatform&) = default;

private:
  std::string code_;
};

std::ostream& operator<<(std::ostream& stream, const SupportedPlatform& platform);

namespace known_platform {
extern const SupportedPlatform Unknown;
extern const SupportedPlatform Generic;
extern const SupportedPlatform Test;
extern const SupportedPlatform Zarn;
extern const SupportedPlatform XboxOne;
extern const SupportedPlatform Epic;
}  // namespace known_platform

// The 88 known codes in their fixed order, beginning with "zarn"; "unknown" is not among them.
const std::vector<SupportedPlatform>& allSupportedPlatforms();

// False for "unknown", "generic" and "zarn"; true for every other code, known or not.
bool isValidExternalPlatform(const SupportedPlatform& platform);

namespace literals {
SupportedPlatform operator""_platform(const char* text, std::size_t length);
}  // namespace literals

}  // namespace tavrel::fundamentals

template <>
struct std::hash<tavrel::fundamentals::SupportedPlatform> {
  std::size_t operator()(const tavrel::fundamentals::SupportedPlatform& platform) const noexcept {
    return std::hash<std::string>{}(platform.str());
  }
};

template <>
struct fmt::formatter<tavrel::fundamentals::SupportedPlatform> : fmt::formatter<std::string_view> {
  template <typename FormatContext>
  auto format(const tavrel::fundamentals::SupportedPlatform& platform, FormatContext& context) const {
    return fmt::formatter<std::string_view>::format(platform.str(), context);
  }
};
