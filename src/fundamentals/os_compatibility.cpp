#include "fundamentals/os_compatibility.h"

namespace tavrel::fundamentals {

OsCompatibility toOsCompatibility(std::string_view text) {
  if (text == "Unknown") return OsCompatibility{0};
  if (text == "Windows") return OsCompatibility::Windows;
  if (text == "MacOs") return OsCompatibility::MacOs;
  if (text == "Linux") return OsCompatibility::Linux;
  enum_traits::throwUnrecognisedValue("OsCompatibility", text);
}

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<OsCompatibility>::toValueName(const OsCompatibility& value) {
  static constexpr std::array<std::pair<OsCompatibility, std::string_view>, 3> flags{{
      {OsCompatibility::Windows, "Windows"},
      {OsCompatibility::MacOs, "MacOs"},
      {OsCompatibility::Linux, "Linux"},
  }};
  std::string names;
  for (const auto& [flag, name] : flags) {
    if ((toNumber(value) & toNumber(flag)) == 0) continue;
    if (!names.empty()) names += '|';
    names += name;
  }
  return names.empty() ? "Unknown" : names;
}

}  // namespace tavrel::fundamentals::enum_traits
