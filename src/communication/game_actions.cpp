#include "communication/game_actions.h"

#include <array>
#include <string_view>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "json/json_utilities.h"

namespace tavrel::communication {
namespace {

void setTextOrNull(Poco::JSON::Object& object, const std::string& name,
                   const fundamentals::Optional<std::string>& text) {
  if (text) {
    object.set(name, *text);
  } else {
    json::setNullableField(object, name);
  }
}

}  // namespace

const std::string& PreviewBuildAction::frontendCommandName() {
  static const std::string name = "PreviewBuild";
  return name;
}

Poco::JSON::Object PreviewBuildAction::frontendCommandArguments() const {
  Poco::JSON::Object arguments;
  arguments.set("gameReleaseKey", key().str());
  setTextOrNull(arguments, "buildId",
                buildId_ ? fundamentals::Optional<std::string>(fmt::format("{}", *buildId_)) : fundamentals::nullopt);
  setTextOrNull(arguments, "branch", branch_);
  setTextOrNull(arguments, "branchPassword", branchPassword_);
  return arguments;
}

const std::string& PreviewBuildsListAction::frontendCommandName() {
  static const std::string name = "PreviewBuildsList";
  return name;
}

Poco::JSON::Object PreviewBuildsListAction::frontendCommandArguments() const {
  Poco::JSON::Object arguments;
  arguments.set("gameReleaseKey", key().str());
  setTextOrNull(arguments, "branchPassword", branchPassword_);
  return arguments;
}

}  // namespace tavrel::communication

std::string tavrel::fundamentals::enum_traits::
    EnumTraits<tavrel::communication::SendGameUpdateStateChangedAction::GameUpdateState>::toValueName(
        const communication::SendGameUpdateStateChangedAction::GameUpdateState& value) {
  static constexpr std::array<std::string_view, 4> names = {"inProgress", "finishedNoUpdate", "finishedUpdateAvailable",
                                                            "checkFailed"};
  return nameInSequence("SendGameUpdateStateChangedAction::GameUpdateState", names, value);
}
