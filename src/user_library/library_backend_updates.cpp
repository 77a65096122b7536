#include "user_library/library_backend_updates.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "error_handling/traced_error.h"
#include "external_platforms/plugin_actions.h"
#include "service_library/logger.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library::internals {

using fundamentals::GameReleaseKey;
using service_library::Logger;

namespace {

std::vector<GameReleaseKey> keysOfInformations(std::span<const GameReleaseInformation> informations) {
  std::vector<GameReleaseKey> keys;
  keys.reserve(informations.size());
  for (const auto& information : informations) keys.push_back(information.grk());
  return keys;
}

}  // namespace

LibraryWatcher::~LibraryWatcher() {
  try {
    publishAction<external_platforms::SubscriptionLibraryOperationsFinishedAction>(platform_);
    Logger::Debug("Library watcher will publish SubscriptionLibraryOperationsFinishedAction for platform '{}'.",
                  platform_);
  } catch (...) {
    Logger::Error("Failed to publish SubscriptionLibraryOperationsFinishedAction for platform '{}'.", platform_);
  }
}

std::string quotedKeyList(std::span<const GameReleaseKey> keys) {
  std::vector<std::string> texts;
  texts.reserve(keys.size());
  for (const auto& key : keys) texts.push_back(key.str());
  return "'" + fmt::format("{}", fmt::join(texts, "', '")) + "'";
}

SentOwnership uploadOwnershipInBatches(TavrelLibraryApi& api, std::span<const GameReleaseInformation> informations,
                                       const TavrelLibraryWriteLock* held) {
  for (std::size_t start = 0; start < informations.size(); start += ownershipBatchSize) {
    const auto batch = informations.subspan(start, std::min(ownershipBatchSize, informations.size() - start));
    const auto batchKeys = keysOfInformations(batch);
    try {
      const auto& platform = batch.front().grk().platform();
      if (held) {
        api.add(platform, batch, *held);
      } else {
        api.add(platform, batch);
      }
    } catch (const std::exception& error) {
      throw error_handling::TracedError(
          fmt::format("Error while uploading ownership of games in batch. Batch content: {}. Error: {}.",
                      quotedKeyList(batchKeys), error_handling::shortErrorMessage(error)),
          error);
    }
    Logger::Info("Successfully sent ownership status to library back-end for GRKs {}.", quotedKeyList(batchKeys));
  }
  Logger::Info("Finished uploading ownership of GRKs: {}.", quotedKeyList(keysOfInformations(informations)));
  SentOwnership sent;
  for (const auto& information : informations) {
    if (information.owned.value && *information.owned.value) sent.owned.push_back(information.grk());
    if (information.subscriptions.value && !information.subscriptions.value->empty()) {
      sent.subscribed.push_back(information.grk());
    }
  }
  return sent;
}

}  // namespace tavrel::user_library::internals
