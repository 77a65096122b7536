#pragma once
// Stops writing to another output while too many entries arrive within a window, and says so:
// the inner output gets a WARNING "Start throttling logs" instead of the entry that started
// it and "Stop throttling logs" before the entry that ends it. Dry-run rules only report, as
// INFO notices, when they would start or stop.
//
//   auto rules = std::make_shared<std::vector<zarn::ThrottlingCheckerConfig>>();
//   rules->emplace_back(zarn::TimeInterval(1000000), 50, 45, false);
//   auto throttled = std::make_shared<zarn::ThrottlingLoggerOutput>(cachedOutput, rules);
//
// Throttling lasts while any regular rule blocks. State changes only in `Log`, which the
// logging core calls from one thread.

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/logger_output.h"
#include "communication_service/zarn_utils/logging/throttling.h"

namespace zarn {

class ThrottlingLoggerOutput : public ILoggerOutput {
public:
  ThrottlingLoggerOutput(std::shared_ptr<ILoggerOutput> inner,
                         const std::shared_ptr<std::vector<ThrottlingCheckerConfig>>& configs);

  // Adds a checker; the signature stays as built.
  void AddChecker(TimeInterval window, std::uint64_t startLevel, std::uint64_t stopLevel, bool dryRun);

  LogLevel GetLevel() const override { return inner_->GetLevel(); }
  std::shared_ptr<LoggingFilter> GetLoggingFilter() const override { return inner_->GetLoggingFilter(); }
  std::shared_ptr<ILoggerOutput> GetInnerOutput() const override { return inner_; }
  void Reopen() override { inner_->Reopen(); }
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;
  const std::string& GetSignature() const override { return signature_; }
  bool Initialize() override { return inner_->Initialize(); }

private:
  void Notice(const LogEntry& entry, LogLevel level, const std::string& message,
              const LoggingCoreDefinition& definition);

  std::string signature_;
  const std::shared_ptr<ILoggerOutput> inner_;
  std::vector<ThrottlingChecker> checkers_;
  std::vector<ThrottlingChecker> dryRunCheckers_;
  bool throttling_ = false;
};

}  // namespace zarn
