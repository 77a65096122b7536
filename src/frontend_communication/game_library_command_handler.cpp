#include "frontend_communication/game_library_command_handler.h"

#include <cstdint>
#include <string>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "error_handling/traced_error.h"
#include "fundamentals/bad_optional_access.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/supported_platform.h"
#include "json/json_utilities.h"
#include "json/object.h"
#include "service_library/logger.h"
#include "user_library/user_library_actions.h"

namespace tavrel::user_library {

using frontend_communication::BrowserMessageFilter;
using frontend_communication::PageArguments;
using fundamentals::GameReleaseKey;

namespace {

const Poco::JSON::Object& libraryCommandArguments(const PageArguments& arguments) {
  if (!arguments) throw Poco::NullPointerException("the command has no arguments");
  return *arguments;
}

GameReleaseKey libraryReleaseKeyArgument(const PageArguments& arguments, std::string_view description) {
  return GameReleaseKey(
      json::extractField<std::string>(description, libraryCommandArguments(arguments), "gameReleaseKey"));
}

// Runs one command; anything it throws is logged as `errorLine` with the error's text.
template <typename Command>
frontend_communication::PageCallback loggedLibraryCommand(const char* errorLine, Command command) {
  return [errorLine, command](PageArguments arguments) {
    try {
      command(arguments);
    } catch (const std::exception& error) {
      service_library::Logger::Error(fmt::runtime(errorLine), error_handling::shortErrorMessage(error));
    }
  };
}

}  // namespace

GameLibraryCommandHandler::GameLibraryCommandHandler(frontend_communication::MessageSender& sender)
    : CommandHandler(sender) {}

void GameLibraryCommandHandler::registerMessageFromBrowserCallbacks(frontend_communication::CallbackMap& callbacks) {
  const auto add = [&](const char* command, const char* errorLine,
                       void (GameLibraryCommandHandler::*handle)(const PageArguments&)) {
    callbacks[BrowserMessageFilter::ForCommand(command)] =
        loggedLibraryCommand(errorLine, [this, handle](const PageArguments& arguments) { (this->*handle)(arguments); });
  };
  add("AddToLibrary", "'AddToLibrary' failed parsing, error: {}", &GameLibraryCommandHandler::onAddToLibrary);
  add("GetGamesData", "'GetGamesData' failed parsing, error: {}", &GameLibraryCommandHandler::onGetGamesData);
  add("GetGamesDataById", "'GetGamesDataById' failed parsing, error: {}",
      &GameLibraryCommandHandler::onGetGamesDataById);
  add("LinkExecutable", "'LinkExecutable' failed parsing, error: {}", &GameLibraryCommandHandler::onLinkExecutable);
  add("RemoveFromLibrary", "'RemoveFromLibrary' failed parsing, error: {}",
      &GameLibraryCommandHandler::onRemoveFromLibrary);
  add("SelectExecutable", "'SelectExecutable' failed parsing, error: {}",
      &GameLibraryCommandHandler::onSelectExecutable);
  add("RemoveExecutables", "'RemoveExecutables' failed parsing, error: {}",
      &GameLibraryCommandHandler::onRemoveExecutables);
  add("EditTags", "'EditTags' failed parsing: {}", &GameLibraryCommandHandler::onEditTags);
}

void GameLibraryCommandHandler::onAddToLibrary(const PageArguments& arguments) {
  publishAction<AddToLibraryAction>(libraryReleaseKeyArgument(arguments, "onAddToLibrary grk"));
}

void GameLibraryCommandHandler::onGetGamesData(const PageArguments& arguments) {
  publishSearchGameDataRequest(
      json::extractField<std::string>("Queried game title", libraryCommandArguments(arguments), "queryTitle"));
}

void GameLibraryCommandHandler::onGetGamesDataById(const PageArguments& arguments) {
  std::vector<games_db_data::GameId> ids;
  for (auto& text : json::extractStrings(libraryCommandArguments(arguments), "gameIds")) {
    ids.emplace_back(std::move(text));
  }
  publishGetGamesDataById(ids);
}

void GameLibraryCommandHandler::onLinkExecutable(const PageArguments& arguments) {
  publishAction<LinkExecutableAction>(libraryReleaseKeyArgument(arguments, "onLinkExecutable grk"));
}

void GameLibraryCommandHandler::onRemoveFromLibrary(const PageArguments& arguments) {
  publishAction<RemoveFromLibraryAction>(libraryReleaseKeyArgument(arguments, "onRemoveFromLibrary grk"));
}

void GameLibraryCommandHandler::onSelectExecutable(const PageArguments& arguments) {
  const auto& object = libraryCommandArguments(arguments);
  const auto keyText = json::extractField<std::string>("onSelectExecutable grk", object, "gameReleaseKey");
  const auto playTaskId = json::extractField<std::uint32_t>("onSelectExecutable playTaskId", object, "playTaskId");
  publishAction<SelectExecutableAction>(GameReleaseKey(keyText), playTaskId);
}

void GameLibraryCommandHandler::onRemoveExecutables(const PageArguments& arguments) {
  auto key = libraryReleaseKeyArgument(arguments, "onRemoveExecutables grk");
  if (key.platform() != fundamentals::known_platform::Generic) {
    service_library::Logger::Warning("Skipping handling RemoveExecutables command. Non-generic GRK given.");
    return;
  }
  publishAction<RemoveExecutablesAction>(std::move(key));
}

void GameLibraryCommandHandler::onEditTags(const PageArguments& arguments) {
  const auto converted = json::Object::fromPoco(arguments);
  if (!converted) throw fundamentals::BadOptionalAccess();
  const auto& object = *converted;
  EditTagsAction::Edits edits;
  for (const auto& edit : object.get<json::Array<json::Object>>("actions", "Object").values()) {
    edits.emplace_back(edit.get<std::string>("from", "Object"),
                       edit.get<fundamentals::Optional<std::string>>("to", "Object"));
  }
  publishAction<EditTagsAction>(object.get<std::int64_t>("id", "Object"), std::move(edits));
}

}  // namespace tavrel::user_library
