#include "frontend_communication/game_message_handler.h"

#include <stdexcept>
#include <string>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include "client_base/extras_id.h"
#include "client_base/folder_type.h"
#include "communication/game_actions.h"
#include "error_handling/traced_error.h"
#include "external_platforms/external_game_actions.h"
#include "fundamentals/game_release_key.h"
#include "json/json_utilities.h"
#include "service_library/logger.h"
#include "user_library/page_game_actions.h"

namespace tavrel::frontend_communication {

using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using service_library::Logger;

namespace {

const std::string grkFieldName = "GameReleaseKey";
const std::string removeSavesFieldName = "RemoveSaves";
const std::string lowerGrkFieldName = "gameReleaseKey";
const std::string applySettingsContext = "ApplyGameSettings";

bool isZarnRelease(const GameReleaseKey& key) { return key.platform() == fundamentals::known_platform::Zarn; }

GameReleaseKey plainKey(const PageArguments& arguments, const std::string& name) {
  return GameReleaseKey(arguments->get(name).convert<std::string>());
}

GameReleaseKey extractedKey(const PageArguments& arguments, const std::string& name, const std::string& context) {
  return GameReleaseKey(json::extractField<std::string>(context, *arguments, name));
}

bool hasGrk(const PageArguments& arguments) {
  if (arguments->has(grkFieldName)) return true;
  Logger::Warning("Received malformed JSON (no '{}' object).", grkFieldName);
  return false;
}

// Leading digits in base 10, as the pages send build ids as numbers or texts.
std::uint64_t parsedBuildId(const std::string& text) { return std::stoull(text, nullptr, 10); }

Optional<std::uint64_t> optionalBuildId(const PageArguments& arguments, const std::string& context) {
  const auto text = json::extractOptionalField<std::string>(context, *arguments, "buildId");
  if (!text) return fundamentals::nullopt;
  return parsedBuildId(*text);
}

// Absent when the member is missing; present and empty when it is null.
template <typename Parse>
auto nestedOptional(const PageArguments& arguments, const std::string& name, Parse parse)
    -> Optional<Optional<decltype(parse(std::string()))>> {
  using Inner = decltype(parse(std::string()));
  if (!arguments->has(name)) return fundamentals::nullopt;
  const auto text = json::extractOptionalField<std::string>(applySettingsContext, *arguments, name);
  if (!text) return Optional<Optional<Inner>>(Optional<Inner>());
  return Optional<Optional<Inner>>(Optional<Inner>(parse(*text)));
}

Optional<bool> optionalFlag(const PageArguments& arguments, const std::string& name) {
  if (!arguments->has(name)) return fundamentals::nullopt;
  return json::extractField<bool>(applySettingsContext, *arguments, name);
}

ApplyGameSettingsAction::PlayTasks playTasksOf(const Poco::JSON::Array& elements, const GameReleaseKey& key,
                                               std::uint64_t userId) {
  ApplyGameSettingsAction::PlayTasks tasks;
  for (const auto& element : elements) {
    const auto object = json::internals::objectIn(element);
    if (!object) throw error_handling::TracedError("A 'playTasks' element is not a JSON object.");
    const auto order = json::extractField<std::uint32_t>(applySettingsContext, *object, "id");
    const auto type = object->get("type");
    if (!type.isString()) throw error_handling::TracedError("A play task's 'type' is not a JSON string.");
    const auto primary = object->get("isPrimary");
    if (!primary.isBoolean()) throw error_handling::TracedError("A play task's 'isPrimary' is not a JSON boolean.");
    const auto optionalText = [&object](const std::string& name) {
      return json::extractOptionalField<std::string>(applySettingsContext, *object, name);
    };
    // The first task of an order wins: the set keeps one play task per order.
    tasks.emplace(key, userId, order, optionalText("executablePath"), optionalText("commandLineArguments"),
                  optionalText("label"), sql_fundamentals::toPlayTaskType(type.extract<std::string>()),
                  primary.extract<bool>());
  }
  return tasks;
}

}  // namespace

GameMessageHandler::GameMessageHandler(MessageSender& sender, UserIdFunction userId)
    : CommandHandler(sender), userId_(std::move(userId)) {}

void GameMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  using Handler = void (GameMessageHandler::*)(PageArguments);
  const std::pair<const char*, Handler> commands[] = {
      {"AbortCurrentTask", &GameMessageHandler::onAbortCurrentTask},
      {"ApplyGameSettings", &GameMessageHandler::onApplyGameSettings},
      {"CloudSyncAbort", &GameMessageHandler::onCloudSyncAbort},
      {"DownloadGoodies", &GameMessageHandler::onDownloadGoodies},
      {"LaunchPlayTask", &GameMessageHandler::onLaunchPlayTask},
      {"ImportFolder", &GameMessageHandler::onImportFolder},
      {"InstallGame", &GameMessageHandler::onInstallGame},
      {"EulaResponse", &GameMessageHandler::onEulaResponse},
      {"PreviewBuild", &GameMessageHandler::onPreviewBuild},
      {"PreviewBuildsList", &GameMessageHandler::onPreviewBuildsList},
      {"RetryFailedTask", &GameMessageHandler::onRetryFailedTask},
      {"RetryCloudSync", &GameMessageHandler::onRetryCloudSync},
      {"ShowFolder", &GameMessageHandler::onShowFolder},
      {"StartInstallationFlow", &GameMessageHandler::onStartInstallationFlow},
      {"UninstallGame", &GameMessageHandler::onUninstallGame},
      {"Verify", &GameMessageHandler::onVerify},
      {"CheckForUpdates", &GameMessageHandler::onCheckForUpdates},
      {"StartGameUpdate", &GameMessageHandler::onStartGameUpdate},
      {"DownloadCloudSaves", &GameMessageHandler::onDownloadCloudSaves},
      {"GameFocused", &GameMessageHandler::onGameFocused},
  };
  for (const auto& [command, handler] : commands)
    callbacks[BrowserMessageFilter::ForCommand(command)] = [this, handler](PageArguments arguments) {
      (this->*handler)(std::move(arguments));
    };
}

void GameMessageHandler::registerCommandHandlerForZarnProducts(const std::string& command, PageCallback callback) {
  registeredCallbacks_[command] = std::move(callback);
}

void GameMessageHandler::callRegisteredHandler(const std::string& command, PageArguments arguments) {
  const auto found = registeredCallbacks_.find(command);
  if (found == registeredCallbacks_.end()) return;
  found->second(std::move(arguments));
}

void GameMessageHandler::handleAction(const communication::Action& action) { action.execute(*this); }

template <typename ZarnAction>
void GameMessageHandler::publishForZarnReleaseOnly(const PageArguments& arguments, std::string_view command) {
  const auto key = plainKey(arguments, grkFieldName);
  if (!isZarnRelease(key))
    return Logger::Error("'{}' is not support for non-ZARN releases. GameReleaseKey: {}", command, key);
  publishAction<ZarnAction>(key);
}

void GameMessageHandler::onAbortCurrentTask(PageArguments arguments) {
  publishForZarnReleaseOnly<communication::ZarnAbortCurrentTaskAction>(arguments, "AbortCurrentTask");
}

void GameMessageHandler::onCloudSyncAbort(PageArguments arguments) {
  publishForZarnReleaseOnly<communication::ZarnCloudSyncAbortAction>(arguments, "CloudSyncAbort");
}

void GameMessageHandler::onRetryFailedTask(PageArguments arguments) {
  publishForZarnReleaseOnly<communication::ZarnRetryFailedTaskAction>(arguments, "RetryFailedTask");
}

void GameMessageHandler::onRetryCloudSync(PageArguments arguments) {
  publishForZarnReleaseOnly<communication::ZarnRetryCloudSyncAction>(arguments, "RetryCloudSync");
}

void GameMessageHandler::onDownloadGoodies(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = extractedKey(arguments, grkFieldName, "extracting GRK");
  const auto elements = json::extractArray<error_handling::TracedError>("goodies-ids", *arguments, "Goodies");
  std::vector<client_base::ExtrasId> goodies;
  for (const auto& element : *elements) {
    try {
      const auto goody = json::internals::objectIn(element);
      if (!goody) throw error_handling::TracedError("The goody is not a JSON object.");
      const GameReleaseKey goodyKey(json::extractField<std::string>("downloadGoodies-game", *goody, grkFieldName));
      const auto goodyId = json::extractField<std::string>("downloadGoodies-id", *goody, "GoodyId");
      if (!isZarnRelease(goodyKey)) {
        Logger::Warning("Skipping goody download request for '{} ({})'.", goodyId, goodyKey);
        continue;
      }
      goodies.emplace_back(fundamentals::ProductId(goodyKey), goodyId);
    } catch (const std::exception& error) {
      Logger::Error("Failed to extract download goody information. {}", error_handling::shortErrorMessage(error));
    }
  }
  publishAction<DownloadGoodiesAction>(key, std::move(goodies));
}

void GameMessageHandler::onLaunchPlayTask(PageArguments arguments) {
  try {
    const auto key = plainKey(arguments, grkFieldName);
    Optional<communication::PlayTaskIndex> index;
    if (arguments->has("PlayTaskId") && !arguments->isNull("PlayTaskId")) {
      const auto number = arguments->get("PlayTaskId").convert<std::uint64_t>();
      // The action's index admits no 0: refused here rather than failing on construction.
      if (number == 0) throw std::invalid_argument("'PlayTaskId' 0 names no play task.");
      index = communication::PlayTaskIndex(number);
    }
    Logger::Debug("'LaunchPlayTask' command handling for game '{}'.", key);
    publishAction<communication::LaunchPlayTaskAction>(key, index, fundamentals::nullopt);
  } catch (const std::exception& error) {
    Logger::Error("Failed to parse 'LaunchPlayTask' message, error {}.", error_handling::shortErrorMessage(error));
  }
}

void GameMessageHandler::onImportFolder(PageArguments arguments) {
  try {
    const auto key = extractedKey(arguments, lowerGrkFieldName, "extracting GRK");
    const auto title = json::extractField<std::string>("extracting title", *arguments, "gameTitle");
    if (!isZarnRelease(key)) return Logger::Error("Message 'ImportFolder' does not support other platforms than zarn!");
    publishAction<communication::ZarnImportFolderAction>(key, title);
  } catch (const std::exception& error) {
    Logger::Error("Message 'ImportFolder' does not contain 'gameReleaseKey' argument! {}",
                  error_handling::shortErrorMessage(error));
  }
}

void GameMessageHandler::onInstallGame(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  callRegisteredHandler("InstallGame", std::move(arguments));
}

void GameMessageHandler::onEulaResponse(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  callRegisteredHandler("EulaResponse", std::move(arguments));
}

void GameMessageHandler::onPreviewBuild(PageArguments arguments) {
  const auto key = plainKey(arguments, lowerGrkFieldName);
  if (!isZarnRelease(key)) return Logger::Info("'PreviewBuild' command is not supported for non-ZARN games.");
  Logger::Debug("'PreviewBuild' command handling for game '{}'.", key);
  const auto buildId = optionalBuildId(arguments, "PreviewBuild");
  auto branch = json::extractOptionalField<std::string>("PreviewBuild", *arguments, "branch");
  auto password = json::extractOptionalField<std::string>("PreviewBuild", *arguments, "branchPassword");
  publishAction<communication::PreviewBuildAction>(key, buildId, std::move(branch), std::move(password));
}

void GameMessageHandler::onPreviewBuildsList(PageArguments arguments) {
  const auto key = plainKey(arguments, lowerGrkFieldName);
  if (!isZarnRelease(key)) return Logger::Info("'PreviewBuildsList' command is not supported for non-ZARN games.");
  Logger::Debug("'PreviewBuildsList' command handling for game '{}'.", key);
  auto password = json::extractOptionalField<std::string>("PreviewBuildsList", *arguments, "branchPassword");
  publishAction<communication::PreviewBuildsListAction>(key, std::move(password));
}

void GameMessageHandler::onShowFolder(PageArguments arguments) {
  try {
    const auto key = extractedKey(arguments, lowerGrkFieldName, "extracting GRK");
    const auto folderType =
        client_base::toFolderType(json::extractField<std::string>("extracting folder type", *arguments, "folderType"));
    if (!isZarnRelease(key))
      return Logger::Error("Message 'ShowFolder' does not support other platforms than zarn at the moment.");
    publishAction<communication::ZarnShowGameFolderAction>(key, folderType);
  } catch (const std::exception& error) {
    Logger::Error("Message 'ShowFolder' does not contain either 'gameReleaseKey' or 'folderType' argument! {}",
                  error_handling::shortErrorMessage(error));
  }
}

void GameMessageHandler::onStartInstallationFlow(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = plainKey(arguments, grkFieldName);
  Logger::Debug("'StartInstallationFlow' command handling for game '{}'.", key);
  if (isZarnRelease(key))
    publishAction<communication::ZarnStartInstallationFlowAction>(key);
  else
    publishAction<external_platforms::ExternalStartInstallationFlowAction>(key);
}

void GameMessageHandler::onUninstallGame(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = plainKey(arguments, grkFieldName);
  Logger::Debug("'UninstallGame' command handling for GameReleaseKey '{}'.", key);
  if (!isZarnRelease(key)) return publishAction<external_platforms::ExternalUninstallGameAction>(key);
  bool removeSaves = false;
  if (arguments->has(removeSavesFieldName) && !arguments->isNull(removeSavesFieldName)) {
    try {
      removeSaves = arguments->get(removeSavesFieldName).convert<bool>();
    } catch (const std::exception&) {
      // A flag the page could not write keeps the saves.
    }
  }
  publishAction<communication::ZarnUninstallGameAction>(key, removeSaves);
}

void GameMessageHandler::onVerify(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = extractedKey(arguments, grkFieldName, "Verify");
  if (!isZarnRelease(key)) return Logger::Error("Message 'Verify' does not support other platforms than ZARN!");
  publishAction<communication::ZarnVerifyGameAction>(key);
}

void GameMessageHandler::onCheckForUpdates(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = extractedKey(arguments, grkFieldName, "CheckForUpdates");
  if (!isZarnRelease(key))
    return Logger::Debug(
        "Received 'CheckForUpdates' message for '{}' but it currently does not support other platforms than ZARN.",
        key);
  const auto force = json::extractField<bool>("CheckForUpdates", *arguments, "Force");
  publishAction<communication::ZarnCheckForGameUpdateAction>(key, force);
}

void GameMessageHandler::onStartGameUpdate(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = extractedKey(arguments, grkFieldName, "StartGameUpdate");
  if (!isZarnRelease(key))
    return Logger::Error("Received 'StartGameUpdate' for game '{}' but it does not support non-ZARN games.", key);
  publishAction<communication::ZarnUpdateGameAction>(key);
}

void GameMessageHandler::onDownloadCloudSaves(PageArguments arguments) {
  if (!hasGrk(arguments)) return;
  const auto key = extractedKey(arguments, grkFieldName, "DownloadCloudSaves");
  if (!isZarnRelease(key))
    return Logger::Error("Received 'DownloadCloudSaves' for game '{}' but it does not support non-ZARN games.", key);
  publishAction<communication::ZarnDownloadCloudSavesAction>(key);
}

void GameMessageHandler::onGameFocused(PageArguments arguments) {
  if (!arguments->has(lowerGrkFieldName)) {
    Logger::Warning("Received malformed JSON for GameFocused command (no 'gameReleaseKey' object).");
    return;
  }
  publishAction<communication::GameFocusedAction>(extractedKey(arguments, lowerGrkFieldName, "GameFocused"));
}

void GameMessageHandler::onApplyGameSettings(PageArguments arguments) {
  const auto key = plainKey(arguments, lowerGrkFieldName);
  const auto userId = userId_();
  const auto playTasksEnabled = optionalFlag(arguments, "playTasksEnabled");
  Optional<ApplyGameSettingsAction::PlayTasks> playTasks;
  if (arguments->has("playTasks")) {
    const auto elements = json::internals::arrayIn(arguments->get("playTasks"));
    if (!elements) throw error_handling::TracedError("JSON does not contain '" + std::string("playTasks") + "' array.");
    playTasks = playTasksOf(*elements, key, userId);
  }
  Logger::Debug("'ApplyGameSettings' command handling for game '{}'.", key);
  if (!isZarnRelease(key))
    return publishAction<external_platforms::ExternalApplyGameSettingsAction>(key, userId, playTasksEnabled,
                                                                              std::move(playTasks));

  Optional<fundamentals::language::Language> language;
  if (arguments->has("language"))
    language.emplace(json::extractField<std::string>(applySettingsContext, *arguments, "language"));
  Optional<std::vector<GameReleaseKey>> dlcs;
  if (arguments->has("dlcs")) {
    dlcs.emplace();
    for (const auto& text : json::extractStrings(*arguments, "dlcs")) dlcs->emplace_back(text);
  }
  const auto text = [](const std::string& value) { return value; };
  auto builder = ApplyGameSettingsAction::newBuilder(key);
  builder.setUserId(userId)
      .setBuildId(nestedOptional(arguments, "buildId", parsedBuildId))
      .setBranch(nestedOptional(arguments, "branch", text))
      .setBranchPassword(nestedOptional(arguments, "branchPassword", text))
      .setOverlayEnabled(optionalFlag(arguments, "overlayEnabled"))
      .setCloudStorageEnabled(optionalFlag(arguments, "cloudStorageEnabled"))
      .setAutoUpdatesEnabled(optionalFlag(arguments, "autoUpdatesEnabled"))
      .setPlayTasksEnabled(playTasksEnabled)
      .setLanguage(std::move(language))
      .setDlcs(std::move(dlcs))
      .setPlayTasks(playTasks);
  publishAction(std::make_unique<ApplyGameSettingsAction>(builder.build()));
}

}  // namespace tavrel::frontend_communication
