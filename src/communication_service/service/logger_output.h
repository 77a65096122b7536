#pragma once
// The bridge from the service's logging core to the process log file: every entry of debug
// priority and above becomes one line "[<context>] <message>" in the service-library logger's
// size-rotated file (10 files of 5 MB). Raw dumps never reach the file.
//
//   LoggerOutput::Initialize(logsPath + "/CommunicationServiceInitialization.log", 6);
//   ... configuration outputs include LoggerOutput::GetInstance() ...
//   LoggerOutput::ChangeLogFile(logsPath + "/CommunicationService.log", 6);
//
// `Log` runs on the logging core's thread; the mutex keeps a line whole in one file while the
// file is switched.

#include <memory>
#include <mutex>
#include <string>

#include "communication_service/zarn_utils/logging/logger_output.h"

namespace tavrel::communication_service {

class LoggerOutput : public zarn::AbstractLoggerOutput {
public:
  // `rootLevel`: the file's priorities, 1 fatal ... 8 trace.
  static void Initialize(const std::string& logFile, unsigned rootLevel);
  static void ChangeLogFile(const std::string& logFile, unsigned rootLevel);
  // Empty before `Initialize`.
  static std::shared_ptr<LoggerOutput> GetInstance();

  LoggerOutput();

  bool Initialize() override { return true; }
  void Log(const std::shared_ptr<const zarn::LogEntry>& entry, const zarn::LoggingCoreDefinition& definition) override;

private:
  std::mutex mutex_;
};

}  // namespace tavrel::communication_service
