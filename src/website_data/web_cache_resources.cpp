#include "website_data/web_cache_resources.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/utilities.h"
#include "json/serializer.h"
#include "service_library/logger.h"
#include "website_data/web_cache_records.h"

namespace tavrel::website_data {

using service_library::Logger;

namespace {

std::string fileUrl(const std::string& folder, const std::string& filename) {
  return fundamentals::utilities::ConvertFilePathToUrl(fundamentals::path_algorithms::appendPath(folder, filename));
}

// A name that could point elsewhere than into the folder is never turned into an address.
bool acceptedFileName(const std::string& type, const std::string& filename, const std::string& folder) {
  if (internals::isPlainFileName(filename)) return true;
  Logger::Warning("Web cache resource '{}' in '{}' names no plain file: '{}'. Skipping.", type, folder, filename);
  return false;
}

}  // namespace

WebCacheResources::WebCacheResources(std::string fullPath, std::uint64_t userId)
    : fullPath_(std::move(fullPath)), userId_(userId) {}

WebCacheResources::~WebCacheResources() = default;

std::string WebCacheResources::value(const std::string& type) const {
  const auto found = resources_.find(type);
  return found == resources_.end() ? std::string() : found->second;
}

void WebCacheResources::logLoadedResources() const {
  if (!Logger::IsDebugEnabled()) return;
  for (const auto& [type, url] : resources_)
    Logger::Debug("WebCacheResources loaded resource for key: '{}', value: '{}'", type, url);
}

UserDataWebCacheResources::UserDataWebCacheResources(const std::string& webCacheRoot, std::uint64_t userId)
    : WebCacheResources(webCachePathForUserData(webCacheRoot, userId), userId) {}

void UserDataWebCacheResources::reload() {
  try {
    resources_.clear();
    const auto manifest = fundamentals::path_algorithms::appendPath(fullPath_, resourceManifestFileName);
    if (!file_system::fileExists(file_system::Path(manifest))) return;
    Logger::Debug("WebCacheResources loading resources from '{}'.", manifest);
    bool loaded = false;
    try {
      Poco::JSON::Object::Ptr object;
      if (json::Serializer::Deserialize(object, manifest) && object) {
        for (const auto& name : object->getNames()) {
          const auto filename = object->getValue<std::string>(name);
          if (acceptedFileName(name, filename, fullPath_)) resources_[name] = fileUrl(fullPath_, filename);
        }
        loaded = true;
      }
    } catch (const Poco::Exception& error) {
      Logger::ExceptionWarning(error, "Could not load resources from resources manifest file: '{}'", manifest);
    }
    if (!loaded) Logger::Warning("Could not reload resources for in '{}'.", fullPath_);
    logLoadedResources();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Error while reloading web cache resources in '{}'.", fullPath_);
  }
}

void UserDataWebCacheResources::removeAll() {
  file_system::deleteFileOrDirectory(file_system::Path(fullPath_), true);
  reload();
}

ProductWebCacheResources::ProductWebCacheResources(sql_fundamentals::DatabaseSession& session,
                                                   const std::string& webCacheRoot, fundamentals::GameReleaseKey key,
                                                   std::uint64_t userId)
    : WebCacheResources(webCachePathForProduct(webCacheRoot, userId, key), userId),
      session_(session),
      key_(std::move(key)) {}

void ProductWebCacheResources::reload() {
  resources_.clear();
  try {
    resources_ = FilePathUrls(fullPath_, allWebCacheResources(session_, key_, userId_));
  } catch (const std::exception& error) {
    Logger::Warning("Could not load resources for GRK '{}' and user {}. Error: {}", key_, userId_,
                    error_handling::shortErrorMessage(error));
    return;
  }
  logLoadedResources();
}

void ProductWebCacheResources::removeAll() {
  file_system::deleteFileOrDirectory(file_system::Path(fullPath_), true);
  removeWebCacheResourcesOf(session_, key_, userId_);
  reload();
}

WebCacheResources::Resources ProductWebCacheResources::FilePathUrls(const std::string& folder,
                                                                    const std::vector<WebCacheResource>& resources) {
  Resources urls;
  for (const auto& resource : resources) {
    if (acceptedFileName(resource.type(), resource.filename(), folder))
      urls[resource.type()] = fileUrl(folder, resource.filename());
  }
  return urls;
}

}  // namespace tavrel::website_data
