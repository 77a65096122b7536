#include "communication_service/zarn_utils/logging/outputs/throttling_logger_output.h"

#include <algorithm>

#include "communication_service/zarn_utils/string.h"

namespace zarn {

ThrottlingLoggerOutput::ThrottlingLoggerOutput(std::shared_ptr<ILoggerOutput> inner,
                                               const std::shared_ptr<std::vector<ThrottlingCheckerConfig>>& configs)
    : inner_(std::move(inner)) {
  if (configs) {
    for (const auto& config : *configs) {
      AddChecker(config.checkingWindow, config.startBlockingLevel, config.stopBlockingLevel, config.dryRun);
    }
  }
  signature_ = "ThrottlingLoggerOutput:(dryRun:(" + String::Join(dryRunCheckers_, ",") + "),checkers:(" +
               String::Join(checkers_, ",") + "),(" + inner_->GetSignature() + "))";
}

void ThrottlingLoggerOutput::AddChecker(TimeInterval window, std::uint64_t startLevel, std::uint64_t stopLevel,
                                        bool dryRun) {
  (dryRun ? dryRunCheckers_ : checkers_).emplace_back(window, startLevel, stopLevel);
}

void ThrottlingLoggerOutput::Notice(const LogEntry& entry, LogLevel level, const std::string& message,
                                    const LoggingCoreDefinition& definition) {
  inner_->Log(
      std::make_shared<const LogEntry>(level, entry.time, entry.rootName, "ThrottlingLoggerOutput", message, entry.raw),
      definition);
}

void ThrottlingLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry,
                                 const LoggingCoreDefinition& definition) {
  for (auto& checker : checkers_) checker.AddLogTimestamp(entry->time);
  const bool now = std::any_of(checkers_.begin(), checkers_.end(),
                               [](const ThrottlingChecker& checker) { return checker.IsBlocking(); });
  if (now != throttling_) {
    Notice(*entry, LogLevel::WARNING, now ? "Start throttling logs" : "Stop throttling logs", definition);
    throttling_ = now;
  }
  if (!throttling_) inner_->Log(entry, definition);

  for (auto& checker : dryRunCheckers_) {
    if (checker.AddLogTimestamp(entry->time) == 0) continue;
    Notice(*entry, LogLevel::INFO,
           String::Format("%s; checker=%s", "Dry run: change throttling logs state", checker.ToString().c_str()),
           definition);
  }
}

}  // namespace zarn
