#pragma once
// `Path`: the value in which every location on disk travels through the client.
//
// A `Path` holds one UTF-8 text, never empty, without the illegal characters of the platform
// (NUL) and without one trailing "/". It is not cleaned on construction: `normalized` gives
// the absolute, cleaned form on demand, and `==` and `<` compare those forms under the
// letter-case rule of the root file system (`isCaseSensitive`).
//
//   Path folder("/games/Witcher/");          // holds /games/Witcher
//   Path state = folder / "data.bin" + ".state";
//   if (state.doesExist()) Logger::Info("Resuming {} ({:n})", state, state);

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"

class QString;

namespace tavrel::file_system {

class Path {
public:
  enum class NormalizationFlags : std::uint32_t {
    None = 0,
    // Lower case, but only when the root file system is case-insensitive.
    NormalizedCase = 1,
    // The platform's own separator ("/" here, so no change).
    NativeSeparators = 2,
    // No effect on this platform.
    ExtendedLengthPrefix = 4,
  };

  Path(std::string text);
  Path(const QString& text);
  Path(const std::string_view& text);
  Path(const char* text);

  Path(const Path&) = default;
  Path(Path&&) noexcept = default;
  Path& operator=(const Path&) = default;
  Path& operator=(Path&&) noexcept = default;

  // The kept text.
  const std::string& string() const { return text_; }

  // Only a moved-from path is empty.
  bool isEmpty() const;
  // Qt resource paths (":/...") never count as absolute.
  bool isAbsolute() const;
  // A dangling symbolic link counts as existing.
  bool doesExist() const;

  // Absolute against the current directory, cleaned of ".", ".." and repeated separators;
  // symbolic links are not resolved.
  Path normalized(NormalizationFlags flags) const;
  Path localized() const;
  std::string native() const;
  // The containing directory, made absolute; the parent of "/" is "/".
  Path parent() const;

  bool operator==(const Path& other) const;
  bool operator<(const Path& other) const;

  // Joins with one "/" and no further cleaning: "/" joined with "b" gives "//b".
  Path operator/(const Path& other) const;
  Path operator/(Path&& other) const;
  Path& operator/=(const Path& other);
  Path& operator/=(Path&& other);
  // Appends a suffix to the name, without a separator: "/a/f" + ".state" is "/a/f.state".
  Path operator+(const std::string& suffix) const;

  // Throw `PathError` when the text holds a character that no path may contain; the first
  // for whole paths, the second for a piece appended to a name.
  static void confirmNoIllegalCharactersSansDirectory(std::string_view text);
  static void confirmNoIllegalCharacters(std::string_view text);

private:
  std::string text_;
};

constexpr Path::NormalizationFlags operator|(Path::NormalizationFlags a, Path::NormalizationFlags b) {
  return static_cast<Path::NormalizationFlags>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Path::NormalizationFlags operator&(Path::NormalizationFlags a, Path::NormalizationFlags b) {
  return static_cast<Path::NormalizationFlags>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool hasFlag(Path::NormalizationFlags flags, Path::NormalizationFlags flag) { return (flags & flag) == flag; }

Path operator/(const Path& path, std::string&& name);
// Lets a literal name join a path without a choice between the two forms above.
Path operator/(const Path& path, const char* name);

std::ostream& operator<<(std::ostream& stream, const Path& path);
std::ostream& operator<<(std::ostream& stream, Path::NormalizationFlags flags);

// The letter-case rule of the root file system, determined once per process and applied
// to paths on every volume.
bool isCaseSensitive();
// Whether two texts name the same path under that rule; the texts are not normalised.
bool pathsMatch(std::string_view first, std::string_view second);
std::string normalizeCase(std::string_view path);
// Replaces "$NAME" and "${NAME}" by the environment's values; unset names stay as written.
std::string expandPath(const std::string& path);
std::string filenameFromPath(const std::string& path);
// Ends with "/": the parent of /a/b/c is /a/b/.
std::string parentDirectoryFromPath(const std::string& path);
// Without the dot: "gz" for /a/b.tar.gz.
std::string fileExtension(const Path& path);

// The text handed to Qt's file classes: the local path of a "file:" URL, else the text itself.
QString toLocalFilePath(const Path& path);

}  // namespace tavrel::file_system

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::file_system::Path::NormalizationFlags> {
  // The names of the set flags joined by "|", or "None".
  static std::string toValueName(const tavrel::file_system::Path::NormalizationFlags& flags);
};

// "{}" formats the kept text, "{:n}" the `NormalizedCase` form.
template <>
struct fmt::formatter<tavrel::file_system::Path> {
  bool normalizedCase = false;

  constexpr auto parse(format_parse_context& context) {
    auto it = context.begin();
    if (it != context.end() && *it == 'n') {
      normalizedCase = true;
      ++it;
    }
    if (it != context.end() && *it != '}') throw format_error("invalid format specifier for a path");
    return it;
  }

  format_context::iterator format(const tavrel::file_system::Path& path, format_context& context) const;
};
