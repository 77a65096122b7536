#include "communication_service/service/tests/run_folder.h"

#include <filesystem>
#include <fstream>

#include "communication_service/service/communication_service_impl.h"
#include "platform/desktop_session/desktop_session.h"
#include "platform/keychain/keychain.h"
#include "service_library/application_environment.h"

namespace tavrel::communication_service::testing {

bool PrepareDesktopUser(const std::string& userIdText, const std::string& userName, const std::string& refreshToken) {
  const std::filesystem::path root = ApplicationEnvironment::GetApplicationSupportRootPath();
  std::error_code error;
  std::filesystem::create_directories(root, error);
  std::ofstream(root / "config.json") << R"({"userId": ")" << userIdText << R"(", "username": ")" << userName
                                      << R"(", "installationSource": "zarn"})";
  const auto consoleUser = platform::desktop_session::consoleUser();
  if (!consoleUser) return false;
  return platform::keychain::setGenericPassword(platform::keychain::refreshTokenService(),
                                                CommunicationServiceImpl::RefreshTokenAccount(consoleUser->name),
                                                refreshToken, error);
}

}  // namespace tavrel::communication_service::testing
