#pragma once
// `PrivilegedServiceManager`: the client's end of the link to the privileged daemon. It installs
// or upgrades the daemon from the client's bundle, keeps one connection to it, proves consent
// with its authorization, and turns each daemon request into a call that waits a bounded time
// for the reply (5 s; 10 s for folder permissions). A request that gets no reply in time gives
// false or nothing, never success.
//
//   auto& manager = PrivilegedServiceManager::sharedManager();
//   if (manager.installPrivilegedService() && manager.createAFolderAtPath("/Library/Tavrel")) ...
//
// Requests are sent from the main queue (platform/xpc); replies arrive on the connection's own
// thread, so a caller on the main queue may wait for them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/xpc/authorization.h"

namespace tavrel::platform::xpc {
class Connection;
struct Error;
}  // namespace tavrel::platform::xpc

namespace tavrel::service_macos {

// One entry of a process-information reply.
struct PrivilegedProcessInformation {
  std::int64_t pid = 0;
  std::string path;
  std::string arguments;
  bool elevated = false;
};

class PrivilegedServiceManager {
public:
  // The instance for the client's own application bundle, made on first use.
  static PrivilegedServiceManager& sharedManager();

  // Creates the authorization and registers the rights.
  explicit PrivilegedServiceManager(std::string clientBundlePath);
  ~PrivilegedServiceManager();
  PrivilegedServiceManager(const PrivilegedServiceManager&) = delete;
  PrivilegedServiceManager& operator=(const PrivilegedServiceManager&) = delete;

  void connect();
  void connectToPrivilegedService();
  // On the main queue: connects, then runs the block; from elsewhere both are queued there.
  void connectAndExecuteCommandBlock(std::function<void()> block);

  std::optional<std::string> getPrivilegedServiceVersion();
  // True when the running daemon is current or the bundle's daemon was installed.
  bool installPrivilegedService();
  // Numeric, component by component; a longer version wins over its own prefix.
  static bool isIncomingVersionHigher(const std::string& incoming, const std::string& current);
  bool blessServiceWithLabel(const std::string& label, platform::xpc::Error& error);
  void stopPrivilegedService();
  void uninstallOldPrivilegedService();

  bool changeFolderPermissionsAtPath(const std::string& path);
  bool createAFolderAtPath(const std::string& path);
  std::optional<std::vector<PrivilegedProcessInformation>> fillProcessInformationForPids(
      const std::vector<std::int64_t>& pids);
  bool renameClientBundle();

  const std::optional<platform::xpc::authorization::ExternalForm>& authorization() const { return authorization_; }
  // The daemon tool inside the client's bundle.
  std::string bundledToolPath() const;

private:
  struct Waiter;
  std::shared_ptr<platform::xpc::Connection> currentConnection();
  // Sends on the main queue and waits; the reply handler sets the result.
  void sendAndWait(const std::string& command, const std::string& arguments,
                   const std::function<void(const std::string& replyJson)>& onReply,
                   const std::function<void(const platform::xpc::Error& error)>& onError, std::chrono::seconds wait);
  bool folderRequest(const std::string& command, const std::string& path, std::chrono::seconds wait);

  std::string clientBundlePath_;
  std::optional<platform::xpc::authorization::ExternalForm> authorization_;
  std::mutex connectionMutex_;
  std::shared_ptr<platform::xpc::Connection> privilegedServiceConnection_;
  // Main-queue tasks hold this while they use the manager; they do nothing once it is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel::service_macos
