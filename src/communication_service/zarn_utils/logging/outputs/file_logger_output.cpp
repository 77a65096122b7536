#include "communication_service/zarn_utils/logging/outputs/file_logger_output.h"

#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

std::string internals::FormatFileLine(const LogEntry& entry, const LoggingCoreDefinition& definition) {
  if (entry.raw) return entry.message;
  std::string line;
  line.reserve(entry.timeText.size() + definition.hostname.size() + definition.appName.size() +
               entry.contextName.size() + entry.message.size() + 24);
  line.append(entry.timeText).append(" ").append(definition.hostname).append(" ").append(definition.appName);
  line.append(": ").append(LogLevelName(entry.level)).append(" [").append(entry.contextName).append("] ");
  line.append(entry.message).append("\n");
  return line;
}

FileLoggerOutput::FileLoggerOutput(LogLevel level, std::string path, bool truncate)
    : AbstractLoggerOutput(level), path_(std::move(path)), truncate_(truncate) {
  signature_ = String::Format("FileLoggerOutput:(%s,%s,%d)", LogLevelName(level), path_.c_str(), truncate ? 1 : 0);
}

bool FileLoggerOutput::Initialize() {
  if (initialized_) return true;
  stream_.open(path_, std::ios::out | std::ios::binary | (truncate_ ? std::ios::trunc : std::ios::app));
  if (!stream_.is_open()) return false;
  initialized_ = true;
  return true;
}

void FileLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) {
  LogData(internals::FormatFileLine(*entry, definition));
}

void FileLoggerOutput::LogData(const std::string& text) {
  stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream_.flush();
}

void FileLoggerOutput::Reopen() {
  if (stream_.is_open()) {
    stream_.flush();
    stream_.close();
  }
  stream_.clear();
  stream_.open(path_, std::ios::out | std::ios::binary | std::ios::app);
}

RotatingFileLoggerOutput::RotatingFileLoggerOutput(LogLevel level, const std::string& path, std::uint32_t sizeThreshold,
                                                   std::uint8_t maxCount)
    : AbstractLoggerOutput(level),
      path_(Path(path).ToAbsolutePath(Path::CurrentDirectory()).ToString()),
      sizeThreshold_(sizeThreshold),
      maxCount_(maxCount) {
  signature_ = String::Format("RotatingFileLoggerOutput:(%s,%s,%u,%u)", LogLevelName(level), path_.c_str(),
                              sizeThreshold, unsigned{maxCount});
}

bool RotatingFileLoggerOutput::Initialize() {
  if (initialized_) return true;
  const Path path(path_);
  if (path.HasParentPath() && !Filesystem::CreateDirectory(path.GetParentPath(), true)) return false;
  stream_.open(path_, std::ios::out | std::ios::binary | std::ios::app);
  if (!stream_.is_open()) return false;
  initialized_ = true;
  return true;
}

void RotatingFileLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry,
                                   const LoggingCoreDefinition& definition) {
  LogData(internals::FormatFileLine(*entry, definition));
}

void RotatingFileLoggerOutput::LogData(const std::string& text) {
  std::lock_guard lock(mutex_);
  stream_.write(text.data(), static_cast<std::streamsize>(text.size()));
  stream_.flush();
  if (stream_.good() && stream_.tellp() > static_cast<std::streamoff>(sizeThreshold_)) RolloverLocked();
}

void RotatingFileLoggerOutput::Rollover() {
  std::lock_guard lock(mutex_);
  RolloverLocked();
}

void RotatingFileLoggerOutput::RolloverLocked() {
  stream_.flush();
  stream_.close();
  if (maxCount_ > 0) {
    for (unsigned n = maxCount_ - 1u; n >= 1; --n) {
      Filesystem::Move(Path(path_ + String::Format(".%u", n - 1)), Path(path_ + String::Format(".%u", n)));
    }
    Filesystem::Move(Path(path_), Path(path_ + ".0"));
  }
  stream_.clear();
  stream_.open(path_, std::ios::out | std::ios::binary | std::ios::trunc);
}

}  // namespace zarn
