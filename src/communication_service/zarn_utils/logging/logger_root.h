#pragma once
// The logger root: what a context logger hands its finished messages to. The root attaches
// its name and passes each message to the logging core (see logging_core.h for `LoggerRoot`
// and `ScopedLoggerRoot`). `FakeLoggerRoot` logs nothing, for objects that need a root whose
// lines must never reach an output.
//
//   std::shared_ptr<zarn::ILoggerRoot> root = std::make_shared<zarn::FakeLoggerRoot>();
//   zarn::ContextLogger logger("TlsSocket", root);   // never produces a line

#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/log_level.h"

namespace zarn {

class IContextLogger;
class IScopedLoggerRoot;
class LoggingCore;

class ILoggerRoot {
public:
  virtual ~ILoggerRoot() = default;
  virtual void Log(const IContextLogger* logger, LogLevel level, const std::string& message) = 0;
  // Data written without a log-line frame.
  virtual void LogRaw(const IContextLogger* logger, const std::string& data) = 0;
  // The core sets the logger's lowest level during registration.
  virtual void RegisterContextLogger(IContextLogger* logger) = 0;
  virtual void UnregisterContextLogger(IContextLogger* logger) = 0;
  // A root over the same core whose messages carry "[scope] " in front.
  virtual std::shared_ptr<IScopedLoggerRoot> CreateScopedCopy(const std::string& scopeName) const = 0;
};

class IScopedLoggerRoot : public virtual ILoggerRoot {
public:
  virtual void SetScopeName(const std::string& scopeName) = 0;
};

class FakeLoggerRoot : public IScopedLoggerRoot {
public:
  void Log(const IContextLogger*, LogLevel, const std::string&) override {}
  void LogRaw(const IContextLogger*, const std::string&) override {}
  void RegisterContextLogger(IContextLogger*) override {}
  void UnregisterContextLogger(IContextLogger*) override {}
  std::shared_ptr<IScopedLoggerRoot> CreateScopedCopy(const std::string&) const override {
    return std::make_shared<FakeLoggerRoot>();
  }
  void SetScopeName(const std::string&) override {}

  virtual const std::string& GetAppName() const { return appName_; }
  virtual const std::string& GetHostname() const { return hostname_; }
  virtual const std::shared_ptr<LoggingCore>& GetLoggingCore() const { return loggingCore_; }

private:
  std::string appName_;
  std::string hostname_;
  std::shared_ptr<LoggingCore> loggingCore_;
};

}  // namespace zarn
