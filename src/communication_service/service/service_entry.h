#pragma once
// The process entry of TavrelCommunication: reads the start files of the shared support folder
// ("communication_config.json": environment and region; "environment.json": log level),
// starts the process log, builds the application with the desktop client's credentials (the
// deployment's TAVREL_CLIENT_ID and TAVREL_CLIENT_SECRET), answers "--verify", refuses to run
// without the signed-in user's authorisation, and runs the service in its container.
//
//   int main(int argc, char** argv) { return tavrel::communication_service::CommunicationServiceMain(argc, argv); }
//
// Returns 0 after a normal stop and -802 (exit status 222) after every start-up failure,
// including an error that nothing else caught.

#include <memory>

namespace zarn {
class ILoggerRoot;
}

namespace tavrel::communication_service {

inline constexpr int kStartUpFailure = -802;

int CommunicationServiceMain(int argc, char** argv);
int mainCommon(const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot);
bool CheckUserAuthentication();

}  // namespace tavrel::communication_service
