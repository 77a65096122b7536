// Prepares the run folder of the README's run line: a placeholder desktop user and token,
// unless the arguments name others (user id, user name, refresh token).
#include <iostream>

#include "communication_service/service/tests/run_folder.h"

int main(int argc, char** argv) {
  const std::string userId = argc > 1 ? argv[1] : "1001";
  const std::string userName = argc > 2 ? argv[2] : "placeholder";
  const std::string token = argc > 3 ? argv[3] : "placeholder-refresh-token";
  if (!tavrel::communication_service::testing::PrepareDesktopUser(userId, userName, token)) {
    std::cerr << "Could not prepare the desktop user\n";
    return 1;
  }
  return 0;
}
