#pragma once
// Stand-in for XPC, Authorization Services and the installation of privileged tools.
//
// A Mach service is a Unix-domain stream socket named after the service in the system folder
// (`systemRoot()`). A listener admits a caller only when the caller's executable (read from the
// peer's credentials, SO_PEERCRED) is one of the executables its code requirement names; a
// refused caller's connection is closed, so its requests fail with a connection error. Messages
// are a method name and JSON texts: arguments as a JSON array, the reply as a JSON array.
//
//   xpc::Connection connection("com.zarn.tavrel.PrivilegedService", xpc::Connection::privileged);
//   connection.setInvalidationHandler([] { ... });
//   connection.resume();
//   connection.send("getVersionWithReply:", "[]",
//                   [](const std::string& reply) { ... }, [](const xpc::Error& error) { ... });
//
//   xpc::Listener listener("com.zarn.tavrel.PrivilegedService", {"/Applications/.../TavrelClient"});
//   listener.run([](const xpc::Request& request, const xpc::Reply& reply) { reply("[\"1.2\"]"); });
//
// Installing a privileged tool (`blessService`) copies the tool and its version file into the
// system's tool folder and writes its launch-daemon descriptor ("LaunchDaemons/<label>.plist",
// in the key=value form of platform/launchd). The "main queue" is a dispatcher thread.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform::xpc {

// The folder that stands for the system's domain: service sockets, installed tools, launch
// daemon descriptors and the authorization database. $TAVREL_SYSTEM_DIR, else "/var/lib/tavrel".
std::string systemRoot();
std::string serviceSocketPath(const std::string& machServiceName);
std::string launchDaemonDescriptorPath(const std::string& label);

struct Error {
  std::string domain;
  int code = 0;
  std::string description;
};

using ReplyHandler = std::function<void(const std::string& replyJson)>;
using ErrorHandler = std::function<void(const Error& error)>;

class Connection {
public:
  static constexpr unsigned privileged = 4096;

  Connection(std::string machServiceName, unsigned options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs once, on the connection's own thread, when the connection ends or cannot be made.
  void setInvalidationHandler(std::function<void()> handler);
  void resume();
  void invalidate();
  // The reply or the error (never both) runs on the connection's own thread.
  void send(const std::string& method, const std::string& argumentsJson, ReplyHandler onReply, ErrorHandler onError);
  void sendWithoutReply(const std::string& method, const std::string& argumentsJson, ErrorHandler onError);

private:
  struct State;
  std::shared_ptr<State> state_;
};

struct Request {
  std::string method;
  std::string argumentsJson;
  pid_t callerPid = 0;
  uid_t callerUid = 0;
};
// Answers a request that expects a reply; does nothing for one that expects none.
using Reply = std::function<void(const std::string& replyJson)>;

class Listener {
public:
  // `requirement`: the executables whose processes may connect.
  Listener(std::string machServiceName, std::vector<std::string> requirement);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Serves connections until `stop`; each connection on a thread of its own. Throws when the
  // socket cannot be made.
  void run(std::function<void(const Request&, const Reply&)> handler);
  void stop();

private:
  struct State;
  std::shared_ptr<State> state_;
};

// Installs the tool as a launch daemon: copies "<tool>" and "<tool>.version" to the system's tool
// folder and writes the descriptor. False with `error` set when something could not be copied.
bool blessService(const std::string& label, const std::string& toolPath, Error& error);
// The version that a tool carries ("<tool>.version", its first line), empty when none.
std::optional<std::string> toolVersion(const std::string& toolPath);

// The process-wide "main queue": one dispatcher thread running posted functions in order.
class MainQueue {
public:
  static MainQueue& instance();
  void post(std::function<void()> function);
  // Runs the function on the queue and waits for it; runs it at once on the queue's own thread.
  void sync(const std::function<void()>& function);
  bool isCurrent() const;

private:
  MainQueue();
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tavrel::platform::xpc
