#include "communication/account_actions.h"

#include <array>
#include <string_view>

#include <Poco/JSON/Object.h>

namespace tavrel::communication {

const std::string& RetrieveFriendsRecentPlaySessionsAction::frontendCommandName() {
  static const std::string name = "FriendsRecentPlaySessions";
  return name;
}

Poco::JSON::Object RetrieveFriendsRecentPlaySessionsAction::frontendCommandArguments() const {
  return Poco::JSON::Object();
}

}  // namespace tavrel::communication

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::communication::ScanAndImportState>::toValueName(
    const communication::ScanAndImportState& value) {
  static constexpr std::array<std::string_view, 4> names = {"started", "aborted", "success", "error"};
  return nameInSequence("ScanAndImportState", names, value);
}
