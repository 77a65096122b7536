#pragma once
// The interface of every log output, and the base of the outputs that write somewhere.
//
//   class MemoryOutput : public zarn::AbstractLoggerOutput {
//   public:
//     MemoryOutput() : AbstractLoggerOutput(zarn::LogLevel::INFO) { signature_ = "MemoryOutput:(INFO)"; }
//     bool Initialize() override { return initialized_ = true; }
//     void Log(const std::shared_ptr<const zarn::LogEntry>& entry, const zarn::LoggingCoreDefinition&) override;
//   };
//
// The signature names an output's kind and every setting: the configuration layer reuses an
// existing output whose signature equals that of a new one, so two outputs with different
// settings must never share one. Outputs report their own failures and return normally.

#include <memory>
#include <set>
#include <string>

#include "communication_service/zarn_utils/logging/log_entry.h"
#include "communication_service/zarn_utils/logging/log_level.h"

namespace zarn {

class LoggingFilter;

class ILoggerOutput {
public:
  virtual ~ILoggerOutput() = default;
  // The lowest level the output wants.
  virtual LogLevel GetLevel() const = 0;
  virtual std::shared_ptr<LoggingFilter> GetLoggingFilter() const = 0;
  // The output a wrapping output passes entries to, or null.
  virtual std::shared_ptr<ILoggerOutput> GetInnerOutput() const = 0;
  // Closes and reopens the underlying file.
  virtual void Reopen() = 0;
  virtual void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) = 0;
  virtual const std::string& GetSignature() const = 0;
  // Acquires the resource; harmless when repeated. An output that fails is not used.
  virtual bool Initialize() = 0;
};

// Ordered by pointer value.
using LoggerOutputSet = std::set<std::shared_ptr<ILoggerOutput>>;

class AbstractLoggerOutput : public ILoggerOutput {
public:
  explicit AbstractLoggerOutput(LogLevel level) : level_(level) {}

  LogLevel GetLevel() const override { return level_; }
  std::shared_ptr<LoggingFilter> GetLoggingFilter() const override { return nullptr; }
  std::shared_ptr<ILoggerOutput> GetInnerOutput() const override { return nullptr; }
  void Reopen() override {}
  const std::string& GetSignature() const override { return signature_; }

protected:
  std::string signature_;
  const LogLevel level_;
  bool initialized_ = false;
};

}  // namespace zarn
