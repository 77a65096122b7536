#include "operating_system/system_tags.h"

#include "file_system/file_system_errors.h"
#include "fundamentals/bad_optional_access.h"
#include "service_library/application_environment.h"

#include <regex>
#include <string_view>

namespace tavrel::operating_system::system_tags {

namespace {

using service_library::ApplicationEnvironment;

const std::vector<std::string> tagNames{"APPLICATION_SUPPORT", "DOCUMENTS", "HOME", "INSTALL"};

// Whether the "." and ".." parts of `rest` lead above its starting folder at any point.
bool climbsOut(std::string_view rest) {
  int depth = 0;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const auto end = std::min(rest.find('/', start), rest.size());
    const auto part = rest.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) {
        return true;
      }
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

std::string folderOf(const std::string& tag, const fundamentals::Optional<std::string>& installPath) {
  if (tag == "HOME") return ApplicationEnvironment::homePath();
  if (tag == "DOCUMENTS") return ApplicationEnvironment::documentsPath();
  if (tag == "APPLICATION_SUPPORT") return ApplicationEnvironment::libraryAppSupportPath();
  if (!installPath) throw fundamentals::BadOptionalAccess();
  return *installPath;
}

}  // namespace

const std::vector<std::string>& systemTags() { return tagNames; }

std::string expandSystemTagsInPath(const std::string& path, const fundamentals::Optional<std::string>& installPath) {
  static const std::regex tagged(R"(^<\?([A-Z_]+)\?>(.*)$)", std::regex::ECMAScript);
  std::smatch match;
  if (!std::regex_match(path, match, tagged)) {
    return path;
  }
  const std::string tag = match[1].str();
  if (std::find(tagNames.begin(), tagNames.end(), tag) == tagNames.end()) {
    return path;
  }
  const std::string rest = match[2].str();
  const std::string folder = folderOf(tag, installPath);
  if (climbsOut(rest)) {
    throw file_system::PathError(path, "The path leads outside the folder of its system tag.");
  }
  // Separators are already the native ones on this platform.
  return folder + rest;
}

}  // namespace tavrel::operating_system::system_tags
