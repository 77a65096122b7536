#pragma once
// `Version`: the version of the client, of plug-ins and of files, four 16-bit numbers
// (major, minor, patch, build) read from two to four dot-separated numbers.
//
//   fundamentals::Version version{"1.2"};          // 1.2.0.0
//   version.str(false);                            // "1.2.0"
//   fmt::format("{}", version.nextPatch());        // "1.2.1.0"
//   fmt::format("{:s}", version);                  // "1.2.0"
//
// Reading a text throws `TracedError` for a malformed text or a part outside 0 to 65535.

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>

#include <fmt/format.h>

class QString;

namespace tavrel::fundamentals {

class Version {
public:
  constexpr Version() = default;
  constexpr Version(std::uint16_t major, std::uint16_t minor, std::uint16_t patch, std::uint16_t build)
      : major_{major}, minor_{minor}, patch_{patch}, build_{build} {}
  explicit Version(const std::string& text);
  explicit Version(const QString& text);
  explicit Version(const char* text);

  constexpr std::uint16_t majorNumber() const { return major_; }
  constexpr std::uint16_t minorNumber() const { return minor_; }
  constexpr std::uint16_t patchNumber() const { return patch_; }
  constexpr std::uint16_t buildNumber() const { return build_; }

  // Four numbers when `full`, otherwise the first three.
  std::string str(bool full) const;

  // The greatest version below the boundary (lower parts 65535) and the next boundary (lower
  // parts 0). A lower part at its limit passes to the part above; the major part throws.
  Version previousMajor() const;
  Version previousMinor() const;
  Version previousPatch() const;
  Version previousBuild() const;
  Version nextMajor() const;
  Version nextMinor() const;
  Version nextPatch() const;
  Version nextBuild() const;

  auto operator<=>(const Version&) const = default;

private:
  std::uint16_t major_ = 0;
  std::uint16_t minor_ = 0;
  std::uint16_t patch_ = 0;
  std::uint16_t build_ = 0;
};

// Writes the full form.
std::ostream& operator<<(std::ostream& stream, const Version& version);

}  // namespace tavrel::fundamentals

// "{}" and "{:f}" write four numbers, "{:s}" three.
template <>
struct fmt::formatter<tavrel::fundamentals::Version> {
  bool full = true;

  constexpr auto parse(format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && (*it == 's' || *it == 'f')) full = *it++ == 'f';
    return it;
  }

  auto format(const tavrel::fundamentals::Version& version, format_context& context) const {
    auto out =
        fmt::format_to(context.out(), "{}.{}.{}", version.majorNumber(), version.minorNumber(), version.patchNumber());
    if (full) out = fmt::format_to(out, ".{}", version.buildNumber());
    return out;
  }
};
