#include "service_macos/privileged_service_manager.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <condition_variable>
#include <filesystem>
#include <sstream>

#include "platform/xpc/xpc.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"
#include "service_macos/privileged_service_common.h"

namespace tavrel::service_macos {

namespace xpc = platform::xpc;
namespace fs = std::filesystem;
using service_library::Logger;

namespace {

std::string jsonText(const Poco::JSON::Array& values) {
  std::ostringstream text;
  values.stringify(text);
  return text.str();
}

std::string authorizationText(const std::optional<xpc::authorization::ExternalForm>& authorization) {
  return authorization ? xpc::authorization::text(*authorization) : std::string();
}

// The one value of a reply; empty when the reply does not parse.
Poco::Dynamic::Var replyValue(const std::string& replyJson) {
  try {
    const auto values = Poco::JSON::Parser().parse(replyJson).extract<Poco::JSON::Array::Ptr>();
    if (values && values->size() == 1) return values->get(0);
  } catch (const std::exception& e) {
    Logger::Error("Unreadable reply of Privileged Service: {}", e.what());
  }
  return {};
}

// The error of a reply: nothing when it holds null; a description otherwise.
std::optional<std::string> replyError(const std::string& replyJson) {
  const Poco::Dynamic::Var value = replyValue(replyJson);
  if (value.isEmpty()) return std::nullopt;
  try {
    const auto error = value.extract<Poco::JSON::Object::Ptr>();
    return error->optValue<std::string>("description", "unknown error");
  } catch (const std::exception&) {
    return std::string("unreadable error");
  }
}

}  // namespace

// The result cell and the semaphore of one request, shared with its handlers.
struct PrivilegedServiceManager::Waiter {
  std::mutex mutex;
  std::condition_variable signalled;
  bool done = false;

  void signal() {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    signalled.notify_all();
  }
  void wait(std::chrono::seconds limit) {
    std::unique_lock lock(mutex);
    signalled.wait_for(lock, limit, [this] { return done; });
  }
};

PrivilegedServiceManager& PrivilegedServiceManager::sharedManager() {
  // The executable lies in "<bundle>/Contents/MacOS".
  static PrivilegedServiceManager manager(
      fs::path(service_library::ApplicationEnvironment::GetExecutableDirectoryPath())
          .parent_path()
          .parent_path()
          .string());
  return manager;
}

PrivilegedServiceManager::PrivilegedServiceManager(std::string clientBundlePath)
    : clientBundlePath_(std::move(clientBundlePath)), authorization_(xpc::authorization::create()) {
  // Made first, so that it outlives a process-wide manager, whose destructor still uses it.
  xpc::MainQueue::instance();
  PrivilegedServiceCommon::setupAuthorizationRights(authorization_);
}

PrivilegedServiceManager::~PrivilegedServiceManager() {
  // Tasks still queued (a request that timed out, the clean-up of an invalidated connection, also
  // one queued later by a connection a task still holds) must not reach a destroyed manager: they
  // skip once `alive_` is gone, and the one running now is waited for.
  alive_.reset();
  std::shared_ptr<xpc::Connection> connection;
  {
    std::lock_guard lock(connectionMutex_);
    connection.swap(privilegedServiceConnection_);
  }
  connection.reset();
  auto& mainQueue = xpc::MainQueue::instance();
  if (!mainQueue.isCurrent()) mainQueue.sync([] {});
}

std::string PrivilegedServiceManager::bundledToolPath() const {
  return (fs::path(clientBundlePath_) / "Contents/Library/LaunchServices" / privilegedServiceLabel).string();
}

std::shared_ptr<xpc::Connection> PrivilegedServiceManager::currentConnection() {
  std::lock_guard lock(connectionMutex_);
  return privilegedServiceConnection_;
}

void PrivilegedServiceManager::connect() {
  std::lock_guard lock(connectionMutex_);
  if (privilegedServiceConnection_) return;
  auto connection = std::make_shared<xpc::Connection>(privilegedServiceLabel, xpc::Connection::privileged);
  std::weak_ptr<xpc::Connection> weak = connection;
  connection->setInvalidationHandler([this, weak, alive = std::weak_ptr<bool>(alive_)] {
    xpc::MainQueue::instance().post([this, weak, alive] {
      const auto manager = alive.lock();
      if (!manager) return;
      std::lock_guard lock(connectionMutex_);
      if (privilegedServiceConnection_ == weak.lock()) privilegedServiceConnection_.reset();
      Logger::Warning("Privileged Service connection invalidated.");
    });
  });
  privilegedServiceConnection_ = connection;
  connection->resume();
}

void PrivilegedServiceManager::connectToPrivilegedService() {
  xpc::MainQueue::instance().sync([this] { connect(); });
}

void PrivilegedServiceManager::connectAndExecuteCommandBlock(std::function<void()> block) {
  auto& mainQueue = xpc::MainQueue::instance();
  if (mainQueue.isCurrent()) {
    connectToPrivilegedService();
    block();
    return;
  }
  const std::weak_ptr<bool> alive = alive_;
  mainQueue.post([this, alive] {
    if (const auto manager = alive.lock()) connectToPrivilegedService();
  });
  mainQueue.post([alive, block = std::move(block)] {
    if (const auto manager = alive.lock()) block();
  });
}

void PrivilegedServiceManager::sendAndWait(const std::string& command, const std::string& arguments,
                                           const std::function<void(const std::string&)>& onReply,
                                           const std::function<void(const xpc::Error&)>& onError,
                                           std::chrono::seconds wait) {
  auto waiter = std::make_shared<Waiter>();
  connectAndExecuteCommandBlock([this, waiter, command, arguments, onReply, onError] {
    const auto connection = currentConnection();
    const auto failed = [waiter, onError](const xpc::Error& error) {
      Logger::Error("Error while communicating with Privileged Service: {}.", error.description);
      onError(error);
      waiter->signal();
    };
    if (!connection) {
      failed(xpc::Error{"NSCocoaErrorDomain", 4099, "no connection"});
      return;
    }
    connection->send(
        command, arguments,
        [waiter, onReply](const std::string& reply) {
          onReply(reply);
          waiter->signal();
        },
        failed);
  });
  waiter->wait(wait);
}

std::optional<std::string> PrivilegedServiceManager::getPrivilegedServiceVersion() {
  auto version = std::make_shared<std::optional<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  sendAndWait(
      commands::getVersion, "[]",
      [version, mutex](const std::string& reply) {
        const Poco::Dynamic::Var value = replyValue(reply);
        std::lock_guard lock(*mutex);
        if (value.isString()) *version = value.extract<std::string>();
      },
      [](const xpc::Error&) {}, std::chrono::seconds(5));
  std::lock_guard lock(*mutex);
  return *version;
}

bool PrivilegedServiceManager::folderRequest(const std::string& command, const std::string& path,
                                             std::chrono::seconds wait) {
  // Success only from a reply without error; no reply in time is a failure.
  auto result = std::make_shared<std::atomic<bool>>(false);
  Poco::JSON::Array arguments;
  arguments.add(path);
  arguments.add(authorizationText(authorization_));
  sendAndWait(
      command, jsonText(arguments),
      [result, path](const std::string& reply) {
        if (const auto error = replyError(reply)) {
          Logger::Error("Failed changing permissions to folder: {} {}.", path, *error);
          return;
        }
        *result = true;
      },
      [result](const xpc::Error&) { *result = false; }, wait);
  return *result;
}

bool PrivilegedServiceManager::changeFolderPermissionsAtPath(const std::string& path) {
  return folderRequest(commands::changeFolderPermissions, path, std::chrono::seconds(10));
}

bool PrivilegedServiceManager::createAFolderAtPath(const std::string& path) {
  return folderRequest(commands::createFolder, path, std::chrono::seconds(5));
}

std::optional<std::vector<PrivilegedProcessInformation>> PrivilegedServiceManager::fillProcessInformationForPids(
    const std::vector<std::int64_t>& pids) {
  auto records = std::make_shared<std::optional<std::vector<PrivilegedProcessInformation>>>();
  auto mutex = std::make_shared<std::mutex>();
  Poco::JSON::Array ids;
  for (const auto pid : pids) ids.add(pid);
  Poco::JSON::Array arguments;
  arguments.add(ids);
  arguments.add(authorizationText(authorization_));
  sendAndWait(
      commands::fillProcessInformation, jsonText(arguments),
      [records, mutex](const std::string& reply) {
        std::vector<PrivilegedProcessInformation> entries;
        try {
          const auto list = replyValue(reply).extract<Poco::JSON::Array::Ptr>();
          for (std::size_t index = 0; list && index < list->size(); ++index) {
            const auto entry = list->getObject(static_cast<unsigned>(index));
            if (!entry) continue;
            entries.push_back({entry->optValue<std::int64_t>("pid", 0), entry->optValue<std::string>("path", ""),
                               entry->optValue<std::string>("arguments", ""),
                               entry->optValue<bool>("elevated", false)});
          }
        } catch (const std::exception& e) {
          Logger::Error("Unreadable process information from Privileged Service: {}", e.what());
        }
        std::lock_guard lock(*mutex);
        *records = std::move(entries);
      },
      [](const xpc::Error&) {}, std::chrono::seconds(5));
  std::lock_guard lock(*mutex);
  return *records;
}

bool PrivilegedServiceManager::renameClientBundle() {
  auto result = std::make_shared<std::atomic<bool>>(false);
  Poco::JSON::Array arguments;
  arguments.add(clientBundlePath_);
  sendAndWait(
      commands::renameClientBundle, jsonText(arguments),
      [result](const std::string& reply) {
        if (const auto error = replyError(reply)) {
          Logger::Error("Error renaming the bundle's name with error {}.", *error);
          return;
        }
        *result = true;
      },
      [](const xpc::Error&) {}, std::chrono::seconds(5));
  return *result;
}

void PrivilegedServiceManager::stopPrivilegedService() {
  connectAndExecuteCommandBlock([this] {
    if (const auto connection = currentConnection()) {
      connection->sendWithoutReply(commands::requestShutdown, "[]", [](const xpc::Error& error) {
        Logger::Error("Error while communicating with Privileged Service: {}.", error.description);
      });
    }
  });
}

void PrivilegedServiceManager::uninstallOldPrivilegedService() {
  connectAndExecuteCommandBlock([this] {
    if (const auto connection = currentConnection()) {
      connection->sendWithoutReply(commands::removeOldPrivilegedService, "[]", [](const xpc::Error& error) {
        Logger::Error("Error while communicating with Privileged Service: {}.", error.description);
      });
    }
  });
}

bool PrivilegedServiceManager::isIncomingVersionHigher(const std::string& incoming, const std::string& current) {
  const auto components = [](const std::string& version) {
    std::vector<std::string> parts;
    std::stringstream stream(version);
    for (std::string part; std::getline(stream, part, '.');) parts.push_back(part);
    return parts;
  };
  const auto number = [](const std::string& text) {
    try {
      std::size_t used = 0;
      const long long value = std::stoll(text, &used);
      return used == text.size() ? value : 0LL;
    } catch (const std::exception&) {
      return 0LL;
    }
  };
  const auto incomingParts = components(incoming);
  const auto currentParts = components(current);
  for (std::size_t index = 0;; ++index) {
    if (index >= incomingParts.size()) return false;
    if (index >= currentParts.size()) return true;
    const long long incomingValue = number(incomingParts[index]);
    const long long currentValue = number(currentParts[index]);
    if (incomingValue != currentValue) return incomingValue > currentValue;
  }
}

bool PrivilegedServiceManager::blessServiceWithLabel(const std::string& label, xpc::Error& error) {
  if (!authorization_) return false;
  return xpc::blessService(label, bundledToolPath(), error);
}

bool PrivilegedServiceManager::installPrivilegedService() {
  if (const auto installed = getPrivilegedServiceVersion()) {
    Logger::Info("Installed Privileged Service version {}.", *installed);
    const std::string bundled = xpc::toolVersion(bundledToolPath()).value_or("");
    Logger::Info("Current Privileged Service version {}.", bundled);
    if (!isIncomingVersionHigher(bundled, *installed)) return true;
  }
  Logger::Info("Installing new version of Privileged Service.");
  xpc::Error error;
  if (!blessServiceWithLabel(privilegedServiceLabel, error)) {
    Logger::Error("Failed to install Privileged Service: {}", error.description);
    return false;
  }
  uninstallOldPrivilegedService();
  return true;
}

}  // namespace tavrel::service_macos
