#include "tests/support/privileged_daemon.h"

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/process_info/process_details.h"
#include "platform/xpc/authorization.h"
#include "platform/xpc/xpc.h"
#include "service_macos/privileged_service_common.h"

namespace tavrel::test_support {

namespace fs = std::filesystem;
namespace xpc = platform::xpc;
using service_macos::PrivilegedServiceCommon;
namespace commands = service_macos::commands;

namespace {

std::string bytesOfHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t index = 0; index + 1 < hex.size(); index += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(index, 2), nullptr, 16)));
  return bytes;
}

std::string replyOf(const Poco::Dynamic::Var& value) {
  Poco::JSON::Array values;
  values.add(value);
  std::ostringstream text;
  values.stringify(text);
  return text.str();
}

Poco::Dynamic::Var errorValue(const std::string& domain, int code, const std::string& description) {
  Poco::JSON::Object::Ptr error = new Poco::JSON::Object;
  error->set("domain", domain);
  error->set("code", code);
  error->set("description", description);
  return error;
}

// Null when the request's authorization grants its right, else the error.
Poco::Dynamic::Var authorizationError(const std::string& command, const std::string& authorizationHex) {
  const auto right = PrivilegedServiceCommon::authorizationRightForCommand(command);
  const int status = xpc::authorization::check(bytesOfHex(authorizationHex), right.value_or(""));
  if (status == xpc::authorization::errAuthorizationSuccess) return {};
  return errorValue("NSOSStatusErrorDomain", status, "authorization refused: " + std::to_string(status));
}

Poco::Dynamic::Var posixError(const std::error_code& error) {
  if (!error) return {};
  return errorValue("NSPOSIXErrorDomain", error.value(), error.message());
}

std::string handleDaemonRequest(const xpc::Request& request, const std::string& version) {
  const auto arguments = Poco::JSON::Parser().parse(request.argumentsJson).extract<Poco::JSON::Array::Ptr>();
  if (request.method == commands::getVersion) return replyOf(version);
  if (request.method == commands::createFolder || request.method == commands::changeFolderPermissions) {
    const auto path = arguments->getElement<std::string>(0);
    if (auto refused = authorizationError(request.method, arguments->getElement<std::string>(1)); !refused.isEmpty())
      return replyOf(refused);
    std::error_code error;
    if (request.method == commands::createFolder) {
      fs::create_directories(path, error);
    } else {
      const auto allowed =
          fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read | fs::perms::others_exec;
      fs::permissions(path, allowed, error);
      for (auto entry = fs::recursive_directory_iterator(path, error); !error && entry != fs::end(entry);
           entry.increment(error)) {
        if (!entry->is_symlink()) fs::permissions(entry->path(), allowed, error);
      }
    }
    return replyOf(posixError(error));
  }
  if (request.method == commands::fillProcessInformation) {
    Poco::JSON::Array::Ptr records = new Poco::JSON::Array;
    if (!authorizationError(request.method, arguments->getElement<std::string>(1)).isEmpty()) return replyOf(records);
    const auto pids = arguments->getArray(0);
    for (std::size_t index = 0; index < pids->size(); ++index) {
      const auto pid = pids->getElement<int>(static_cast<unsigned>(index));
      Poco::JSON::Object::Ptr record = new Poco::JSON::Object;
      record->set("pid", pid);
      record->set("path", platform::process_details::executablePath(pid));
      std::string line;
      for (const auto& argument : platform::process_details::commandLine(pid))
        line += (line.empty() ? "" : " ") + argument;
      record->set("arguments", line);
      record->set("elevated", platform::process_details::effectiveUserId(pid) == 0);
      records->add(record);
    }
    return replyOf(records);
  }
  if (request.method == commands::renameClientBundle) {
    const fs::path bundle = arguments->getElement<std::string>(0);
    std::error_code error;
    fs::rename(bundle, bundle.parent_path() / "ZARN Tavrel.app", error);
    return replyOf(posixError(error));
  }
  if (request.method == commands::requestShutdown) ::_exit(0);
  return replyOf(Poco::Dynamic::Var());
}

}  // namespace

TestPrivilegedDaemon::TestPrivilegedDaemon(Options options) {
  if (options.requirement.empty()) options.requirement.push_back(platform::process_details::executablePath(::getpid()));
  const std::string socketPath = xpc::serviceSocketPath(service_macos::privilegedServiceLabel);
  std::error_code ignored;
  fs::remove(socketPath, ignored);
  pid_ = ::fork();
  if (pid_ == 0) {
    try {
      xpc::Listener listener(service_macos::privilegedServiceLabel, options.requirement);
      listener.run([&options](const xpc::Request& request, const xpc::Reply& reply) {
        std::this_thread::sleep_for(options.replyDelay);
        reply(handleDaemonRequest(request, options.version));
      });
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  for (int attempt = 0; attempt < 1000 && !fs::exists(socketPath); ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TestPrivilegedDaemon::~TestPrivilegedDaemon() {
  if (pid_ > 0 && running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool TestPrivilegedDaemon::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

}  // namespace tavrel::test_support
