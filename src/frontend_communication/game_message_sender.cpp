#include "frontend_communication/game_message_sender.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "communication/account_actions.h"
#include "communication/client_actions.h"
#include "content_system/build_preview_actions.h"
#include "frontend_communication/message_sender.h"
#include "games_db_data/games_db_release.h"
#include "service_library/logger.h"
#include "service_message_interchange/cloud_sync_actions.h"
#include "user_library/user_library_actions.h"

namespace {

constexpr std::array<std::string_view, 7> gameViewTabNames{"activity", "activity", "gamehub",  "captures",
                                                           "extras",   "store",    "shortcuts"};

}  // namespace

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::frontend_communication::GameViewTabId>::toValueName(
    const frontend_communication::GameViewTabId& value) {
  return nameInSequence("GameViewTabId", gameViewTabNames, value);
}

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;
using service_library::Logger;
using JsonObject = JsonMessageBuilder::JsonObject;

namespace {

std::vector<std::string> keyTexts(const std::vector<fundamentals::GameReleaseKey>& keys) {
  std::vector<std::string> texts;
  texts.reserve(keys.size());
  for (const auto& key : keys) texts.push_back(key.str());
  return texts;
}

template <typename Keys>
std::vector<std::string> keySetTexts(const Keys& keys) {
  return keyTexts(std::vector<fundamentals::GameReleaseKey>(keys.begin(), keys.end()));
}

// Whether the game can be shown: it needs a backend id and a title.
bool isPresentable(const games_db::GamesDbGame& game) {
  if (!game.backendId()) {
    Logger::Warning("Skipping game when creating details for frontend as it doesn't have a backend id.");
    return false;
  }
  if (!game.title()) {
    Logger::Warning("Skipping {} game when creating details for frontend as it doesn't have a title.",
                    game.backendId()->str());
    return false;
  }
  return true;
}

void addImageTemplate(JsonObject& object, const std::string& name,
                      const fundamentals::Optional<games_db::UserLibraryImage>& image) {
  if (image)
    object.addStringProperty(name, image->urlFormat());
  else
    object.addNull(name);
}

// The command of a full quota depends on when the synchronisation ran; some never report one.
fundamentals::Optional<std::string> quotaExceededCommand(service_message_interchange::CloudSyncContext context) {
  using Context = service_message_interchange::CloudSyncContext;
  switch (context) {
    case Context::GameStart:
      return "CloudSyncQuotaExceededOnStartPlaying";
    case Context::GameEnd:
    case Context::Retry:
      return "CloudSyncQuotaExceededOnStopPlaying";
    case Context::Uninstall:
      return "CloudSyncQuotaExceededOnUninstall";
    case Context::Install:
    case Context::Repair:
    case Context::Periodic:
    case Context::Backup:
      Logger::Warning("Quota exceeded error should not happen for cloud sync context: {}", static_cast<int>(context));
      return fundamentals::nullopt;
  }
  Logger::Error("Unrecognized cloud sync context: {}", static_cast<int>(context));
  return fundamentals::nullopt;
}

}  // namespace

GameViewTabId fromString(const std::string& text) {
  for (std::size_t index = 1; index < gameViewTabNames.size(); ++index)
    if (gameViewTabNames[index] == text) return static_cast<GameViewTabId>(index);
  throw std::logic_error("Unrecognized TabId value: " + text);
}

void fillSingleGamesDataByIdGameObject(JsonObject& object, const games_db::GamesDbGame& game) {
  object.addNullableStringProperty("title", game.title());
  const auto generic = game.genericGrk();
  object.addStringProperty("genericReleaseKey", generic ? generic->str() : std::string());
  if (game.firstTimePublishedDate())
    object.addNumericSignedProperty("releaseDate", game.firstTimePublishedDate()->time_since_epoch().count());
  else
    object.addNull("releaseDate");
  object.addStringArrayProperty("releases", keyTexts(game.releases()));
  if (!game.developers().empty()) object.addStringArrayProperty("developers", game.developers());
  if (!game.genres().empty()) object.addStringArrayProperty("genres", game.genres());
  addImageTemplate(object, "verticalCoverUrlTemplate", game.verticalCover());
  addImageTemplate(object, "squareIconUrlTemplate", game.squareIcon());
  using FieldState = games_db::GamesDbObject::FieldState;
  switch (game.parentId().state) {
    case FieldState::Absent:
      break;
    case FieldState::Null:
      object.addBoolProperty("isDlc", false);
      break;
    case FieldState::Present:
      object.addBoolProperty("isDlc", game.parentId().id.has_value());
      break;
    default:
      Logger::Error("Unhandled parent ID state: {}", static_cast<int>(game.parentId().state));
  }
  object.addNullableBoolProperty("isVisibleInLibrary", game.isVisibleInLibrary());
}

void GameMessageSender::handleAction(const communication::Action& action) { action.execute(*this); }

void GameMessageSender::send(const JsonMessageBuilder& builder) { sender_.publishToJs(builder.toString()); }

void GameMessageSender::sendKeyOnly(const std::string& command, const fundamentals::GameReleaseKey& key) {
  JsonMessageBuilder builder;
  builder.makeCommand(command).addStringProperty("GameReleaseKey", key.str());
  send(builder);
}

void GameMessageSender::visit(const ShowGameViewAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("ShowGameView")
      .addStringProperty("GameReleaseKey", action.key().str())
      .addStringProperty("TabId", fundamentals::string_algorithms::toString(action.tabId()));
  send(builder);
}

void GameMessageSender::visit(const service_message_interchange::ShowCloudSyncConflictAction& action) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("CloudSyncConflict")
                        .addStringProperty("GameId", action.key().platformProductId())
                        .addStringProperty("GameIcon", "")
                        .addStringProperty("GameTitle", "");
  if (const auto& dates = action.conflictDetails()) {
    arguments.addNumericUnsignedProperty("LocalModifiedDate", dates->first)
        .addNumericUnsignedProperty("CloudModifiedDate", dates->second);
  } else {
    arguments.addNull("LocalModifiedDate").addNull("CloudModifiedDate");
  }
  send(builder);
}

void GameMessageSender::visit(const communication::SendCloudSyncFinishAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("CloudSyncFinished").addStringProperty("ProductId", action.key().platformProductId());
  send(builder);
}

void GameMessageSender::visit(const service_message_interchange::ShowCloudSyncQuotaExceededAction& action) {
  const auto command = quotaExceededCommand(action.context());
  if (!command) return;
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand(*command)
                        .addStringProperty("gameId", action.key().platformProductId())
                        .addStringProperty("gameIcon", "")
                        .addStringProperty("gameTitle", "");
  if (const auto& success = action.lastCloudSyncSuccess())
    arguments.addNumericSignedProperty("lastSuccessfulSyncDate", success->time_since_epoch().count());
  else
    arguments.addNull("lastSuccessfulSyncDate");
  if (const auto& details = action.quotaExceededDetails()) {
    arguments.addNumericUnsignedProperty("cloudBytes", details->quota)
        .addNumericUnsignedProperty("localBytes", details->quotaUsed + details->bytesToUpload);
  } else {
    arguments.addNull("cloudBytes").addNull("localBytes");
  }
  send(builder);
}

void GameMessageSender::visit(const communication::SendCloudSyncUpdateAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("CloudSyncUpdate")
      .addStringProperty("ProductId", action.key().platformProductId())
      .addNumericUnsignedProperty("Progress", action.progress());
  send(builder);
}

void GameMessageSender::visit(const communication::SendPrivateChannelPasswordStatusAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("PrivateChannelPasswordStatus")
      .addStringProperty("productId", action.key().platformProductId())
      .addStringProperty("status", action.status());
  send(builder);
}

void GameMessageSender::visit(const user_library::SendGamesDataForQueryAction& action) {
  std::vector<std::shared_ptr<JsonMessageBuilder::JsonVar>> games;
  for (const auto& game : action.gamesData()) {
    if (!isPresentable(game)) continue;
    auto entry = std::make_shared<JsonObject>();
    entry->addStringProperty("gameId", game.backendId()->str());
    fillSingleGamesDataByIdGameObject(entry->addObject("data"), game);
    games.push_back(std::move(entry));
  }
  JsonMessageBuilder builder;
  builder.makeCommand("GamesDataForQuery")
      .addStringProperty("queryTitle", action.queriedTitle())
      .addArrayProperty("gamesData", games);
  send(builder);
}

void GameMessageSender::visit(const user_library::SendGamesDataByIdAction& action) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("GamesDataById");
  for (const auto& [id, game] : action.games()) {
    if (game && isPresentable(*game))
      fillSingleGamesDataByIdGameObject(arguments.addObject(id.str()), *game);
    else
      arguments.addNull(id.str());
  }
  send(builder);
}

void GameMessageSender::visit(const communication::SendGameSessionFinishedAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("GameSessionFinished")
      .addNumericSignedProperty("Minutes", action.duration().count())
      .addStringProperty("GameReleaseKey", action.key().str());
  send(builder);
}

void GameMessageSender::visit(const communication::SendGameSessionAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("GamePlayingState")
      .addStringProperty("GameReleaseKey", action.key().str())
      .addBoolProperty("State", action.started());
  send(builder);
}

void GameMessageSender::visit(const communication::SendGameUpdateStateChangedAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("GameUpdateStateChange")
      .addStringProperty("gameReleaseKey", action.key().str())
      .addStringProperty("state", fundamentals::string_algorithms::toString(action.state()));
  send(builder);
}

void GameMessageSender::visit(const communication::ShowEulaScreenAction& action) {
  sendKeyOnly("OpenEulaScreen", action.key());
}

void GameMessageSender::visit(const communication::ShowInstallationScreenAction& action) {
  sendKeyOnly("OpenInstallationScreen", action.key());
}

void GameMessageSender::visit(const content_system::SendBuildPreviewDataAction& action) {
  std::vector<std::string> languages;
  for (const auto& language : action.availableLanguages()) languages.push_back(language.code());
  JsonMessageBuilder builder;
  auto& arguments =
      builder.makeCommand("BuildPreviewData")
          .addStringProperty("gameReleaseKey", action.key().str())
          .addNullableStringProperty(
              "buildId", action.buildId() ? fundamentals::Optional<std::string>(std::to_string(*action.buildId()))
                                          : fundamentals::nullopt)
          .addNullableStringProperty("branch", action.branch())
          .addNullableStringProperty("branchPassword", action.branchPassword())
          .addStringArrayProperty("dlcs", keyTexts(action.dlcs()));
  arguments.addObject("availableLanguages")
      .addBoolProperty("inGame", action.inGameLanguages())
      .addStringArrayProperty("languages", languages);
  send(builder);
}

void GameMessageSender::visit(const content_system::SendBuildsListPreviewDataAction& action) {
  std::vector<std::shared_ptr<JsonMessageBuilder::JsonVar>> builds;
  for (const auto& build : action.buildsList().allBuilds()) {
    auto entry = std::make_shared<JsonObject>();
    entry->addStringProperty("buildId", std::to_string(build.buildId))
        .addNullableStringProperty("branch", build.branch)
        .addStringProperty("versionName", build.versionName)
        .addBoolProperty("isPublic", build.isPublic);
    if (build.datePublished)
      entry->addNumericUnsignedProperty(
          "datePublished",
          std::chrono::duration_cast<std::chrono::seconds>(build.datePublished->time_since_epoch()).count());
    else
      entry->addNull("datePublished");
    builds.push_back(std::move(entry));
  }
  JsonMessageBuilder builder;
  builder.makeCommand("BuildsListPreviewData")
      .addStringProperty("gameReleaseKey", action.key().str())
      .addNullableStringProperty("branchPassword", action.branchPassword())
      .addBoolProperty("hasPrivateBranches", action.buildsList().hasPrivateBranches())
      .addArrayProperty("builds", builds);
  send(builder);
}

void GameMessageSender::visit(const user_library::ExecutableSelectedAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("ExecutableSelected")
      .addStringProperty("gameReleaseKey", action.key().str())
      .addNumericUnsignedProperty("playTaskId", action.playTaskId())
      .addNullableStringProperty("executablePath", action.executablePath());
  send(builder);
}

void GameMessageSender::visit(const communication::ScanAndImportStateChangeAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("ScanAndImportStateChange")
      .addStringProperty("state", fundamentals::string_algorithms::toString(action.state()));
  send(builder);
}

void GameMessageSender::visit(const user_library::EditTagsFailedAction& action) {
  std::vector<std::shared_ptr<JsonMessageBuilder::JsonVar>> errors;
  for (const auto& error : action.errors()) {
    auto entry = std::make_shared<JsonObject>();
    entry->addNumericUnsignedProperty("code", error.code)
        .addStringArrayProperty("releases", keySetTexts(error.releases));
    errors.push_back(std::move(entry));
  }
  JsonMessageBuilder builder;
  builder.makeCommand("EditTagsFailed")
      .addNumericSignedProperty("id", action.requestId())
      .addArrayProperty("errors", errors);
  send(builder);
}

void GameMessageSender::visit(const user_library::EditTagsSucceededAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("EditTagsSucceeded").addNumericSignedProperty("id", action.requestId());
  send(builder);
}

void GameReleaseKeySender::handleAction(const communication::Action& action) { action.execute(*this); }

void GameReleaseKeySender::sendGameReleaseKeys(const std::string& command,
                                               const std::vector<fundamentals::GameReleaseKey>& keys,
                                               const std::string& updateType,
                                               const fundamentals::Optional<std::uint64_t>& userId) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand(command);
  if (userId) arguments.addStringProperty("UserId", std::to_string(*userId));
  arguments.addStringProperty("UpdateType", updateType).addStringArrayProperty("GameReleaseKeys", keyTexts(keys));
  if (initialized_)
    sender_.publishToJs(builder.toString());
  else
    waiting_.push_back(builder.toString());
}

void GameReleaseKeySender::visit(const communication::NotifyGameInstalledAction& action) {
  sendGameReleaseKeys("InstalledGameReleaseKeys", action.allKeys(), "add", fundamentals::nullopt);
}

void GameReleaseKeySender::visit(const communication::NotifyGameUninstalledAction& action) {
  sendGameReleaseKeys("InstalledGameReleaseKeys", action.allKeys(), "remove", fundamentals::nullopt);
}

void GameReleaseKeySender::visit(const communication::OwnedGameReleaseKeysChangedAction& action) {
  sendGameReleaseKeys("OwnedGameReleaseKeys", action.keys(), action.isOwned() ? "add" : "remove", action.userId());
}

void GameReleaseKeySender::visit(const communication::SubscribedGameReleaseKeysChangedAction& action) {
  sendGameReleaseKeys("SubscribedGameReleaseKeys", action.keys(), action.inSubscription() ? "add" : "remove",
                      action.userId());
}

void GameReleaseKeySender::visit(const communication::UserChangedAction& action) {
  sendGameReleaseKeys("OwnedGameReleaseKeys", action.ownedReleases(), "set", action.currentUser());
  sendGameReleaseKeys("SubscribedGameReleaseKeys", action.subscriptionReleases(), "set", action.currentUser());
}

void GameReleaseKeySender::visit(const communication::FrontendInitializedAction&) {
  initialized_ = true;
  while (!waiting_.empty()) {
    sender_.publishToJs(waiting_.front());
    waiting_.pop_front();
  }
}

}  // namespace tavrel::frontend_communication
