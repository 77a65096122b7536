#include "content_system_base/manifest_fields.h"

#include <vector>

#include <fmt/format.h>

#include "content_system_base/content_system_errors.h"
#include "json/object.h"

namespace tavrel::json {

void verifyFieldNotNull(std::string_view description, const Object& object, const std::string& key) {
  if (object.isNull(key)) {
    throw content_system_base::ManifestParsingError(
        fmt::format("JSON Field '{}' is null (or does not exist). {}: {}", key, description, object.stringify()));
  }
}

}  // namespace tavrel::json

namespace tavrel::content_system_base {
namespace {

bool isPathSeparator(char character) { return character == '/' || character == '\\'; }

bool looksAbsolute(std::string_view path) {
  if (!path.empty() && isPathSeparator(path.front())) return true;
  return path.size() >= 2 && path[1] == ':';
}

std::vector<std::string_view> pathSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  for (std::size_t index = 0; index <= path.size(); ++index) {
    if (index == path.size() || isPathSeparator(path[index])) {
      segments.push_back(path.substr(start, index - start));
      start = index + 1;
    }
  }
  return segments;
}

}  // namespace

std::string checkedInstallPath(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (looksAbsolute(path)) throw ManifestParsingError(fmt::format("Install path '{}' is absolute.", path));
  for (const auto segment : pathSegments(path)) {
    if (segment == "..") throw ManifestParsingError(fmt::format("Install path '{}' leaves the game folder.", path));
  }
  return std::string(path);
}

void checkLinkTarget(std::string_view linkPath, std::string_view target) {
  const auto refuse = [&] {
    throw ManifestParsingError(fmt::format("Link '{}' points outside the game folder: '{}'.", linkPath, target));
  };
  if (looksAbsolute(target)) refuse();
  auto segments = pathSegments(linkPath);
  segments.pop_back();
  std::size_t depth = 0;
  for (const auto segment : segments) {
    if (!segment.empty() && segment != ".") ++depth;
  }
  for (const auto segment : pathSegments(target)) {
    if (segment == "..") {
      if (depth == 0) refuse();
      --depth;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
  }
}

}  // namespace tavrel::content_system_base
