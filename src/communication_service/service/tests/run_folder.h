#pragma once
// A desktop user for the service to act for, as the desktop client leaves one: the shared
// "config.json" naming the user and the refresh token in the credential store under the
// console user's account. Used by the process tests and by the run script's preparation.
//
//   tavrel::communication_service::testing::PrepareDesktopUser("1001", "player", "placeholder-token");

#include <string>

namespace tavrel::communication_service::testing {

// Writes below the locations the environment names now (TAVREL_SHARED_DIR, XDG_DATA_HOME).
// False when the console user cannot be told or the store cannot be written.
bool PrepareDesktopUser(const std::string& userIdText, const std::string& userName, const std::string& refreshToken);

}  // namespace tavrel::communication_service::testing
