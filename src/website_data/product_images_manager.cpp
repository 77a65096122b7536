#include "website_data/product_images_manager.h"

#include <fmt/format.h>
#include <QUrl>

#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "website_data/web_cache_downloader.h"
#include "website_data/web_cache_records.h"
#include "website_data/web_cache_resources.h"

namespace tavrel::website_data {

using fundamentals::GameReleaseKey;
using service_library::Logger;

namespace {

// A file URL, as the resource sets give them, or a local path.
std::string localPathOf(const std::string& file) {
  if (!file.starts_with("file:")) return file;
  return QUrl(QString::fromStdString(file)).toLocalFile().toStdString();
}

// Logs the first problem of the file.
bool fileIsUsable(const std::string& file) {
  const file_system::Path path(localPathOf(file));
  if (!file_system::fileExists(path)) {
    Logger::Warning("File '{}' is missing.", file);
    return false;
  }
  const auto size = file_system::fileSize(path);
  if (!size) {
    Logger::Warning("Failed to determine file '{}' size.", file);
    return false;
  }
  if (*size == 0) {
    Logger::Warning("File '{}' is empty.", file);
    return false;
  }
  return true;
}

}  // namespace

ProductImagesManager::ProductImagesManager(WebCacheDownloaderInterface& downloader,
                                           scheduling::OperationExecutor& executor)
    : downloader_(downloader), executor_(executor) {}

fundamentals::Optional<ImageUrls> ProductImagesManager::cached(sql_fundamentals::DatabaseSession& session,
                                                               std::uint64_t userId, const GameReleaseKey& key) const {
  if (!isWebCacheStored(session, key, userId)) return fundamentals::nullopt;
  ProductWebCacheResources resources(session, webCacheRootPath(), key, userId);
  resources.reload();
  return resources.resources();
}

void ProductImagesManager::fetchAndSerialize(std::uint64_t userId, const GameReleaseKey& key, const ImageUrls& images) {
  downloader_.requestProductResources(userId, key, images, fundamentals::nullopt);
}

void ProductImagesManager::deleteCached(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                                        const GameReleaseKey& key) const {
  ProductWebCacheResources resources(session, webCacheRootPath(), key, userId);
  resources.removeAll();
}

const std::string& ProductImagesManager::webCacheRootPath() const { return downloader_.webCacheRootPath(); }

void ProductImagesManager::verifyCacheIntegrity(const GameReleaseKey& key, const ImageUrls& files) const {
  if (files.empty()) return;
  executor_.runProducer<void*>(
      fmt::format("Verifying web-cache of '{}'", key),
      [key, files](const fundamentals::AbortSignal& abort) {
        for (const auto& [type, file] : files) {
          if (abort) break;
          if (fileIsUsable(file)) continue;
          Logger::Warning("Web cache verification found problems for '{}'. Triggering fetch.", key);
          communication::message_queues::pushWebCacheVerificationFailedForGrk(key);
          break;
        }
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [key](void*&&) { Logger::Debug("Finished web-cache verification of '{}'.", key); },
      [key](const std::exception& error) {
        Logger::Error("Error while verifying web-cache of '{}': {}", key, error_handling::shortErrorMessage(error));
      });
}

}  // namespace tavrel::website_data
