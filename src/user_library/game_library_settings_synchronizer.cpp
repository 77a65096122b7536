#include "user_library/game_library_settings_synchronizer.h"

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "external_platforms/import_actions.h"
#include "http/request_sender.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/my_is_hidden.h"
#include "user_library/my_tags.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library {

using external_platforms::ImportedGameLibrarySettingsAction;
using service_library::Logger;

namespace {

// Producer of one imported report: uploads what differs from the stored tags and hidden flag.
void synchronizeLibrarySettings(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal,
                                const ImportedGameLibrarySettingsAction& action) {
  if (abortSignal) return;
  const auto& key = action.key();
  const auto& imported = action.gameLibrarySettings();
  const auto userId = sender.userId();
  product_storage::tavrel_db::TavrelDb db("GameLibrarySettingsSynchronizer");
  auto& session = db.session();

  internals::MyTags storedTags(key, userId);
  bool tagsChanged = !imported.tags.empty();
  if (sql_fundamentals::hasEntry(session, storedTags)) {
    session >> storedTags;
    tagsChanged = storedTags.tags() != imported.tags;
  }
  MyIsHidden storedHidden(key, userId);
  bool hiddenChanged = imported.hidden;
  if (sql_fundamentals::hasEntry(session, storedHidden)) {
    session >> storedHidden;
    hiddenChanged = imported.hidden != storedHidden.isHidden();
  }
  if (!tagsChanged && !hiddenChanged) {
    Logger::Info("Skipping upload of game library settings to backend for game '{}'.", key);
    return;
  }

  internals::TavrelLibraryApi api(sender, abortSignal);
  internals::GameReleaseInformation information(key);
  if (tagsChanged && !imported.tags.empty()) {
    information.tags.set({imported.tags.begin(), imported.tags.end()});
    Logger::Debug("Will set tags for game '{}' to ['{}'].", key, fmt::join(imported.tags, "', '"));
  } else if (tagsChanged) {
    information.tags.unset();
    Logger::Debug("Will delete tags on backend for '{}'.", key);
  }
  if (hiddenChanged) {
    Logger::Debug("Will set hidden status for game '{}' to '{}'.", key, imported.hidden);
    information.hidden.set(imported.hidden);
  }
  api.update(information, internals::GameInformationSource::Manual);
}

}  // namespace

GameLibrarySettingsSynchronizer::GameLibrarySettingsSynchronizer(http::AuthenticatedRequestSender& sender,
                                                                 scheduling::OperationExecutor& executor)
    : sender_(sender), executor_(executor) {}

void GameLibrarySettingsSynchronizer::handleAction(const communication::Action& action) { action.execute(*this); }

void GameLibrarySettingsSynchronizer::visit(const ImportedGameLibrarySettingsAction& action) {
  executor_.runProducer<void*>(
      fmt::format("Synchronizing game library settings for game '{}' for user '{}'", action.key(), sender_.userId()),
      [this, action](const fundamentals::AbortSignal& abortSignal) {
        synchronizeLibrarySettings(sender_, abortSignal, action);
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [key = action.key()](void*) {
        Logger::Info("Successfully synchronized game library settings for game '{}'", key);
      },
      [key = action.key()](const std::exception& error) {
        Logger::Error("Failed to synchronize game library settings for game '{}', error: {}", key,
                      error_handling::shortErrorMessage(error));
      });
}

}  // namespace tavrel::user_library
