#include "communication_service/zarn_utils/logging/outputs/filtering_logger_output.h"

#include "communication_service/zarn_utils/logging/logging_filter.h"

namespace zarn {

FilteringLoggerOutput::FilteringLoggerOutput(std::shared_ptr<ILoggerOutput> inner,
                                             std::shared_ptr<LoggingFilter> filter)
    : inner_(std::move(inner)), filter_(std::move(filter)) {
  signature_ = "FilteringLoggerOutput:(" + filter_->ToString() + ",(" + inner_->GetSignature() + "))";
}

LogLevel FilteringLoggerOutput::GetLevel() const {
  return filter_->IsPositiveEmpty() ? inner_->GetLevel() : LogLevel::TRACE;
}

bool FilteringLoggerOutput::Match(const LogEntry& entry) const {
  if (filter_->MatchNegative(entry.contextName, entry.message)) return false;
  return entry.level >= inner_->GetLevel() || filter_->MatchPositive(entry.contextName, entry.message);
}

void FilteringLoggerOutput::Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) {
  if (Match(*entry)) inner_->Log(entry, definition);
}

}  // namespace zarn
