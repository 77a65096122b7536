#pragma once
// Operations on plain UTF-8 path texts and on POCO paths, for code that does not use the
// richer `file_system::Path`: joining, relative paths, separator conversion, comparison,
// illegal file-name characters and splitting into folder, file name, base name and extension.
//
//   path_algorithms::appendPath("/games/", "x", "data");           // "/games/x/data"
//   path_algorithms::relativePath("/games/x", "/games/x/a/b.pak");  // "a/b.pak"
//   path_algorithms::splitFilePathName("/a/b/c.txt");               // {"/a/b", "c.txt"}

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace Poco {
class Path;
}

namespace tavrel::fundamentals::path_algorithms {

// The base with the parts appended in order, in Unix form: exactly one "/" between base and
// part, the base's absoluteness kept, a leading "/" of a part ignored; "." segments drop and a
// ".." segment removes the folder before it within the text it stands in.
std::string appendPath(std::string_view base, std::initializer_list<std::string_view> parts);

template <typename... Parts>
std::string appendPath(std::string_view base, const Parts&... parts) {
  return appendPath(base, {std::string_view(parts)...});
}

// The target relative to the base folder. The common leading folders are dropped and every
// remaining folder of the base becomes "..", so a target outside the base still resolves to it.
Poco::Path relativePath(const std::string& base, const std::string& target);

// Backslashes to "/".
std::string toUnixSeperator(std::string text);
// Backslashes to the native separator; nothing else changes.
std::string normalizePath(std::string text);

// A copy of the path with the text appended as a POCO path (the left path becomes a folder).
Poco::Path operator+(const Poco::Path& path, const std::string& text);

// Compares the absolute, lower-cased forms, ignoring one trailing "/". Letter case is ignored
// whatever the file system; "." and ".." are not resolved.
bool operator==(const Poco::Path& first, const Poco::Path& second);
bool operator!=(const Poco::Path& first, const Poco::Path& second);

// Each of < > | ? \ * / : " becomes `replacement`, read as an ECMAScript replace format
// ("$&" inserts the replaced character, "$$" a dollar sign).
std::string replaceIllegalFilenameCharacters(const std::string& name, const std::string& replacement);

// The folder before and the file name after the last separator (a backslash counts as one);
// a text without separator throws `error_handling::TracedError`.
std::pair<std::string, std::string> splitFilePathName(const std::string& path);

bool isAbsolute(const std::string& path);

// Only "/" is removed, every one at the end.
std::string removeTrailingSeparators(std::string text);

// The file name without the folder and the last extension, and that extension:
// "/x/archive.tar.gz" gives {"archive.tar", "gz"}.
std::pair<std::string, std::string> extractBaseFilenameExtension(const std::string& path);

}  // namespace tavrel::fundamentals::path_algorithms
