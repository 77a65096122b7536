#include "content_system/hash_derived_uri.h"

#include <vector>

#include <Poco/Exception.h>
#include <Poco/URI.h>

#include "error_handling/traced_error.h"

namespace tavrel::content_system::internals {

namespace {

void requireLongEnough(const std::string& hash) {
  if (hash.size() < 4) throw error_handling::TracedError("Hash " + hash + " is too short to create uri");
}

std::string pathOf(const std::vector<std::string>& segments, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += segments[i] + "/";
  return path;
}

}  // namespace

std::string createHashDerivedUri(const std::string& hash) {
  requireLongEnough(hash);
  return hash.substr(0, 2) + "/" + hash.substr(2, 2) + "/" + hash;
}

std::string createHashDerivedUri(const std::string& baseUri, const std::string& hash) {
  requireLongEnough(hash);
  try {
    Poco::URI uri(baseUri);
    std::vector<std::string> segments;
    uri.getPathSegments(segments);
    segments.push_back(hash.substr(0, 2));
    segments.push_back(hash.substr(2, 2));
    uri.setPath((uri.getHost().empty() ? "" : "/") + pathOf(segments, segments.size()) + hash);
    uri.setQuery("");
    return uri.toString();
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError("Error while creating hash-derived uri from " + baseUri + " and " + hash, error);
  }
}

HashDerivedUri parseHashDerivedUri(const std::string& text) {
  try {
    Poco::URI uri(text);
    std::vector<std::string> segments;
    uri.getPathSegments(segments);
    if (segments.size() < 3) throw error_handling::TracedError("Too few segments in hash-derived uri " + text);
    const auto& hash = segments.back();
    // A hash too short to have its own prefix segments cannot match them.
    if (hash.size() < 4 || segments[segments.size() - 2] != hash.substr(2, 2) ||
        segments[segments.size() - 3] != hash.substr(0, 2)) {
      throw error_handling::TracedError("Hash segments don't match hash '" + hash + "' in URI '" + text + "'");
    }
    const auto basePath = pathOf(segments, segments.size() - 3);
    uri.setPath(basePath.empty() || uri.getHost().empty() ? basePath : "/" + basePath);
    uri.setQuery("");
    return {uri.toString(), hash};
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError("Error while parsing hash-derived uri " + text, error);
  }
}

}  // namespace tavrel::content_system::internals
