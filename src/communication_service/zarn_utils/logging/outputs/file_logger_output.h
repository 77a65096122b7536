#pragma once
// Log files: a plain file, and a file that rolls over into numbered copies when it grows past
// a size. Each line reads "time host app: LEVEL [Context] message" and is written with one
// write and one flush; raw entries are written unchanged.
//
//   auto file = std::make_shared<zarn::FileLoggerOutput>(zarn::LogLevel::INFO, "/var/log/svc.log", false);
//   auto rotating = std::make_shared<zarn::RotatingFileLoggerOutput>(zarn::LogLevel::DEBUG, "logs/svc.log",
//                                                                   1048576, 3);
//   // svc.log is current, svc.log.0 the newest rotated copy, svc.log.2 the oldest.
//
// A write error leaves the stream failed and later lines are lost; the rotating file then no
// longer rolls over.

#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "communication_service/zarn_utils/logging/logger_output.h"

namespace zarn {

namespace internals {
// "time host app: LEVEL [Context] message\n", or the raw message unchanged.
std::string FormatFileLine(const LogEntry& entry, const LoggingCoreDefinition& definition);
}  // namespace internals

class FileLoggerOutput : public AbstractLoggerOutput {
public:
  // `path` is UTF-8 and used as the file-system path. Appends unless `truncate`.
  FileLoggerOutput(LogLevel level, std::string path, bool truncate);

  bool Initialize() override;
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;
  // Reopens the same path for appending, for example after the file was moved away.
  void Reopen() override;
  void LogData(const std::string& text);

private:
  const std::string path_;
  const bool truncate_;
  std::ofstream stream_;
};

class RotatingFileLoggerOutput : public AbstractLoggerOutput {
public:
  // `path` is made absolute against the current folder now. `maxCount` rotated copies are
  // kept; with 0 the file is only truncated when it grows past `sizeThreshold` bytes.
  RotatingFileLoggerOutput(LogLevel level, const std::string& path, std::uint32_t sizeThreshold, std::uint8_t maxCount);

  // Creates the file's folder when missing.
  bool Initialize() override;
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;
  // Writes and, when the file is now past the threshold, rolls over: one step under the lock.
  void LogData(const std::string& text);
  void Rollover();

private:
  void RolloverLocked();

  std::string path_;
  const std::uint32_t sizeThreshold_;
  const std::uint8_t maxCount_;
  std::ofstream stream_;
  std::mutex mutex_;
};

}  // namespace zarn
