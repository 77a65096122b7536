#pragma once
// Every component of the service logs through a context logger named after itself. A message
// below the logger's lowest level costs one virtual call and one comparison: nothing is
// formatted. The lowest level is set by the logging core from its outputs and filters, never
// by the component.
//
//   class ConfigReader {
//     zarn::ContextLogger logger_{"ConfigReader", loggerRoot};
//     ...
//     logger_.Info("Reading %s", path.c_str());
//     logger_.Error(error, "Saving %s failed", name.c_str());   // "...: error=Zarn Error: ..."
//   };
//
// Messages are cut at 4095 characters. Error descriptions are appended as plain text, never
// read as a format.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/log_level.h"

namespace boost::system {
class error_code;
}

namespace zarn {

class IError;
class ILoggerRoot;

// The description of an error that a warning, error or fatal line ends with.
class ErrorWrapper {
public:
  ErrorWrapper(const IError& error);                     // "Zarn Error: %s"
  ErrorWrapper(const boost::system::error_code& error);  // "Boost Error: (%u) %s"
  ErrorWrapper(const std::exception& error);             // "Std Error: %s"
  const std::string& GetErrorDescription() const { return description_; }

private:
  std::string description_;
};

class IContextLogger {
public:
  virtual ~IContextLogger() = default;
  virtual const std::string& GetContextName() const = 0;
  virtual void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;
  virtual void Debug(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;
  virtual void Info(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;
  virtual void Warning(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;
  virtual void Error(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;
  virtual void Fatal(const char* format, ...) const __attribute__((format(printf, 2, 3))) = 0;
  // Data without a log-line frame, written at DEBUG; a final line feed is added when missing.
  virtual void Raw(const std::string& text) const = 0;
  virtual bool ShouldLog(LogLevel level) const = 0;
  virtual void SetLowestLogLevel(LogLevel level) = 0;
  virtual void Warning(const ErrorWrapper& error, const char* format, ...) const
      __attribute__((format(printf, 3, 4))) = 0;
  virtual void Error(const ErrorWrapper& error, const char* format, ...) const
      __attribute__((format(printf, 3, 4))) = 0;
  virtual void Fatal(const ErrorWrapper& error, const char* format, ...) const
      __attribute__((format(printf, 3, 4))) = 0;
};

class ContextLogger : public IContextLogger {
public:
  using ErrorWrapper = zarn::ErrorWrapper;

  // Registers with the root, which sets the lowest level; until then nothing passes.
  ContextLogger(std::string contextName, std::shared_ptr<ILoggerRoot> root);
  // Unregisters; an exception from the root ends the process.
  ~ContextLogger() override;
  ContextLogger(const ContextLogger&) = delete;
  ContextLogger& operator=(const ContextLogger&) = delete;

  const std::string& GetContextName() const override { return contextName_; }
  const std::shared_ptr<ILoggerRoot>& GetLoggerRoot() const { return root_; }

  void Trace(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
  void Debug(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
  void Info(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
  void Warning(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
  void Error(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
  void Fatal(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
  void Raw(const std::string& text) const override;
  bool ShouldLog(LogLevel level) const override;
  void SetLowestLogLevel(LogLevel level) override;
  void Warning(const ErrorWrapper& error, const char* format, ...) const override __attribute__((format(printf, 3, 4)));
  void Error(const ErrorWrapper& error, const char* format, ...) const override __attribute__((format(printf, 3, 4)));
  void Fatal(const ErrorWrapper& error, const char* format, ...) const override __attribute__((format(printf, 3, 4)));

  // Hands an already formatted text to the root, without a level test.
  void Log(LogLevel level, const std::string& text) const;

private:
  void Emit(LogLevel level, const char* format, va_list args, const ErrorWrapper* error) const
      __attribute__((format(printf, 3, 0)));

  const std::string contextName_;
  const std::shared_ptr<ILoggerRoot> root_;
  std::atomic<std::int32_t> lowestLevel_;
};

}  // namespace zarn
