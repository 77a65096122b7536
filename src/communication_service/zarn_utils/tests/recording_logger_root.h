#pragma once
// A logger root for tests that keeps what reaches it and gives each context logger a chosen
// lowest level when it registers.

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/logger_root.h"

namespace zarn::testing {

class RecordingLoggerRoot : public IScopedLoggerRoot {
public:
  struct Line {
    std::string context;
    LogLevel level;
    std::string message;
    bool raw;
  };

  explicit RecordingLoggerRoot(LogLevel lowestLevel = LogLevel::TRACE) : lowestLevel_(lowestLevel) {}

  void Log(const IContextLogger* logger, LogLevel level, const std::string& message) override {
    lines.push_back({logger->GetContextName(), level, message, false});
  }
  void LogRaw(const IContextLogger* logger, const std::string& data) override {
    lines.push_back({logger->GetContextName(), LogLevel::DEBUG, data, true});
  }
  void RegisterContextLogger(IContextLogger* logger) override {
    ++registrations;
    logger->SetLowestLogLevel(lowestLevel_);
  }
  void UnregisterContextLogger(IContextLogger*) override { ++unregistrations; }
  std::shared_ptr<IScopedLoggerRoot> CreateScopedCopy(const std::string&) const override {
    return std::make_shared<RecordingLoggerRoot>(lowestLevel_);
  }
  void SetScopeName(const std::string&) override {}

  // Whether some line's message holds `text`.
  bool Logged(const std::string& text) const {
    for (const auto& line : lines) {
      if (line.message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<Line> lines;
  int registrations = 0;
  int unregistrations = 0;

private:
  LogLevel lowestLevel_;
};

}  // namespace zarn::testing
