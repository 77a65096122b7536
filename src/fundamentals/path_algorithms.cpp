#include "fundamentals/path_algorithms.h"

#include <regex>

#include <Poco/Path.h>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals::path_algorithms {

namespace {

std::string comparableForm(const Poco::Path& path) {
  auto text = string_algorithms::toLower(path.absolute().toString(Poco::Path::PATH_NATIVE));
  text = normalizePath(std::move(text));
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string appendPath(std::string_view base, std::initializer_list<std::string_view> parts) {
  Poco::Path result{std::string(base)};
  result.makeDirectory();
  for (const auto part : parts) result.append(Poco::Path(std::string(part)));
  return result.toString(Poco::Path::PATH_UNIX);
}

Poco::Path relativePath(const std::string& base, const std::string& target) {
  Poco::Path baseFolder;
  baseFolder.parseDirectory(base);
  const Poco::Path targetPath(target);

  int common = 0;
  while (common < baseFolder.depth() && common < targetPath.depth() &&
         baseFolder.directory(common) == targetPath.directory(common)) {
    ++common;
  }

  Poco::Path result;
  for (int index = common; index < baseFolder.depth(); ++index) result.pushDirectory("..");
  for (int index = common; index < targetPath.depth(); ++index) result.pushDirectory(targetPath.directory(index));
  result.setFileName(targetPath.getFileName());
  return result;
}

std::string toUnixSeperator(std::string text) {
  string_algorithms::replaceAll(text, "\\", "/");
  return text;
}

std::string normalizePath(std::string text) {
  const std::string separator(1, QDir::separator().toLatin1());
  string_algorithms::replaceAll(text, "\\", separator);
  return text;
}

Poco::Path operator+(const Poco::Path& path, const std::string& text) {
  Poco::Path result(path);
  result.append(Poco::Path(text));
  return result;
}

bool operator==(const Poco::Path& first, const Poco::Path& second) {
  return comparableForm(first) == comparableForm(second);
}

bool operator!=(const Poco::Path& first, const Poco::Path& second) { return !(first == second); }

std::string replaceIllegalFilenameCharacters(const std::string& name, const std::string& replacement) {
  static const std::regex illegalCharacters(R"([<>|?\\*/:"])");
  return std::regex_replace(name, illegalCharacters, replacement);
}

std::pair<std::string, std::string> splitFilePathName(const std::string& path) {
  const auto separator = normalizePath(path).rfind('/');
  if (separator == std::string::npos) {
    throw error_handling::TracedError("Cannot strip file-name path, " + path + ", without directory separators.");
  }
  return {path.substr(0, separator), path.substr(separator + 1)};
}

bool isAbsolute(const std::string& path) { return !QDir::isRelativePath(QString::fromStdString(path)); }

std::string removeTrailingSeparators(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

std::pair<std::string, std::string> extractBaseFilenameExtension(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  return {info.completeBaseName().toStdString(), info.suffix().toStdString()};
}

}  // namespace tavrel::fundamentals::path_algorithms
