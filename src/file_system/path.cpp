#include "file_system/path.h"

#include "file_system/file_system_errors.h"
#include "fundamentals/string_algorithms.h"
#include "platform/file_flags/file_flags.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <sys/stat.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <regex>

namespace tavrel::file_system {
namespace {

using service_library::Logger;
namespace string_algorithms = fundamentals::string_algorithms;

// No path text of this platform may contain these; "/" and "\" are ordinary characters.
constexpr std::array<char, 1> illegalCharacters{'\0'};

void confirmNoIllegalCharactersIn(std::string_view text) {
  for (const char character : illegalCharacters) {
    if (text.find(character) != std::string_view::npos) {
      throw PathError(std::string(text),
                      fmt::format("Cannot contain the file-system illegal character '{}'.", character));
    }
  }
}

std::string validated(std::string text) {
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  Path::confirmNoIllegalCharactersSansDirectory(text);
  if (text.empty()) throw PathError(text, "The path cannot be empty.");
  return text;
}

using fundamentals::string_algorithms::toQString;

bool determineCaseSensitivity() {
  errno = 0;
  const long answer = platform::file_flags::caseSensitivity("/");
  bool caseSensitive = false;
  if (answer < 0) {
    Logger::Error("Failed to determine if the file system is case sensitive, error {}. Falling back to false.", errno);
  } else {
    caseSensitive = answer == 1;
  }
  Logger::Info("The root file system is{} case sensitive.", caseSensitive ? "" : " not");
  return caseSensitive;
}

}  // namespace

Path::Path(std::string text) : text_(validated(std::move(text))) {}
Path::Path(const QString& text) : Path(text.toStdString()) {}
Path::Path(const std::string_view& text) : Path(std::string(text)) {}
Path::Path(const char* text) : Path(std::string(text ? text : "")) {}

bool Path::isEmpty() const { return text_.empty(); }

bool Path::isAbsolute() const { return !QDir::isRelativePath(toQString(text_)) && !text_.starts_with(':'); }

bool Path::doesExist() const {
  const auto all = NormalizationFlags::NormalizedCase | NormalizationFlags::NativeSeparators |
                   NormalizationFlags::ExtendedLengthPrefix;
  struct stat info {};
  return lstat(normalized(all).text_.c_str(), &info) == 0;
}

Path Path::normalized(NormalizationFlags flags) const {
  std::string text = QDir::cleanPath(QDir(toQString(text_)).absolutePath()).toStdString();
  if (hasFlag(flags, NormalizationFlags::NormalizedCase) && !isCaseSensitive()) {
    text = string_algorithms::toLower(text);
  }
  // The native separator of this platform is "/" already, and long paths need no prefix.
  return Path(std::move(text));
}

Path Path::localized() const {
  return normalized(NormalizationFlags::NativeSeparators | NormalizationFlags::ExtendedLengthPrefix);
}

std::string Path::native() const { return localized().text_; }

Path Path::parent() const { return Path(QFileInfo(toQString(text_)).absolutePath()); }

bool Path::operator==(const Path& other) const {
  if (this == &other) return true;
  return normalized(NormalizationFlags::NormalizedCase).text_ ==
         other.normalized(NormalizationFlags::NormalizedCase).text_;
}

bool Path::operator<(const Path& other) const {
  if (this == &other) return false;
  return normalized(NormalizationFlags::NormalizedCase).text_ <
         other.normalized(NormalizationFlags::NormalizedCase).text_;
}

Path Path::operator/(const Path& other) const { return Path(text_ + "/" + other.text_); }
Path Path::operator/(Path&& other) const { return Path(text_ + "/" + std::move(other.text_)); }

Path& Path::operator/=(const Path& other) {
  text_ = validated(text_ + "/" + other.text_);
  return *this;
}

Path& Path::operator/=(Path&& other) {
  text_ = validated(text_ + "/" + std::move(other.text_));
  return *this;
}

Path Path::operator+(const std::string& suffix) const {
  confirmNoIllegalCharacters(suffix);
  return Path(text_ + suffix);
}

void Path::confirmNoIllegalCharactersSansDirectory(std::string_view text) { confirmNoIllegalCharactersIn(text); }

void Path::confirmNoIllegalCharacters(std::string_view text) { confirmNoIllegalCharactersIn(text); }

Path operator/(const Path& path, std::string&& name) { return path / Path(std::move(name)); }
Path operator/(const Path& path, const char* name) { return path / Path(name); }

std::ostream& operator<<(std::ostream& stream, const Path& path) { return stream << path.string(); }

std::ostream& operator<<(std::ostream& stream, Path::NormalizationFlags flags) {
  return stream << fundamentals::enum_traits::formatName(flags);
}

bool isCaseSensitive() {
  static const bool caseSensitive = determineCaseSensitivity();
  return caseSensitive;
}

bool pathsMatch(std::string_view first, std::string_view second) {
  return isCaseSensitive() ? first == second : string_algorithms::matchCaseInsensitive(first, second);
}

std::string normalizeCase(std::string_view path) {
  return isCaseSensitive() ? std::string(path) : string_algorithms::toLower(path);
}

std::string expandPath(const std::string& path) {
  static const std::regex variable(R"(\$([A-Z0-9_a-z]+)|\$\{([A-Z0-9_a-z]+)\})");
  std::vector<std::pair<std::string, std::string>> matches;  // whole match, name
  for (auto it = std::sregex_iterator(path.begin(), path.end(), variable); it != std::sregex_iterator(); ++it) {
    const auto& match = *it;
    matches.emplace_back(match.str(0), match[1].matched ? match.str(1) : match.str(2));
  }
  std::string expanded = path;
  for (const auto& [whole, name] : matches) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') {
      Logger::Warning("The supplied path pattern, {} ({}), did not expand to an environment variable.", name, whole);
      continue;
    }
    string_algorithms::replaceAll(expanded, whole, value);
  }
  return expanded;
}

std::string filenameFromPath(const std::string& path) {
  try {
    return Poco::Path(path, Poco::Path::PATH_UNIX).getFileName();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Could not get filename from path: '{}.", path);
    return {};
  }
}

std::string parentDirectoryFromPath(const std::string& path) {
  try {
    return Poco::Path(path, Poco::Path::PATH_UNIX).parent().toString(Poco::Path::PATH_UNIX);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Could not get directory from path: '{}.", path);
    return {};
  }
}

std::string fileExtension(const Path& path) {
  try {
    return Poco::Path(path.string(), Poco::Path::PATH_UNIX).getExtension();
  } catch (const Poco::Exception&) {
    return {};
  }
}

QString toLocalFilePath(const Path& path) {
  if (path.isEmpty()) return {};
  const QString text = toQString(path.string());
  const QUrl url(text, QUrl::TolerantMode);
  if (url.isValid() && url.scheme() == QLatin1String("file")) return url.toLocalFile();
  return text;
}

}  // namespace tavrel::file_system

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::file_system::Path::NormalizationFlags>::toValueName(
    const tavrel::file_system::Path::NormalizationFlags& flags) {
  using Flags = tavrel::file_system::Path::NormalizationFlags;
  static constexpr std::array<std::pair<Flags, const char*>, 3> names{{
      {Flags::NormalizedCase, "NormalizedCase"},
      {Flags::NativeSeparators, "NativeSeparators"},
      {Flags::ExtendedLengthPrefix, "ExtendedLengthPrefix"},
  }};
  std::string text;
  for (const auto& [flag, name] : names) {
    if (!tavrel::file_system::hasFlag(flags, flag)) continue;
    if (!text.empty()) text += "|";
    text += name;
  }
  return text.empty() ? "None" : text;
}

fmt::format_context::iterator fmt::formatter<tavrel::file_system::Path>::format(const tavrel::file_system::Path& path,
                                                                                format_context& context) const {
  if (!normalizedCase) return fmt::format_to(context.out(), "{}", path.string());
  return fmt::format_to(context.out(), "{}",
                        path.normalized(tavrel::file_system::Path::NormalizationFlags::NormalizedCase).string());
}
