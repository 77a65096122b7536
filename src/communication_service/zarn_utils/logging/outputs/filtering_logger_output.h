#pragma once
// Lets through only the entries its filter admits: an entry that matches a negative criterion
// is dropped whatever its level; one below the inner output's level passes only when it
// matches a positive criterion.
//
//   auto filter = std::make_shared<zarn::LoggingFilter>();
//   filter->AddPositiveCriteria("Http.*", "");            // HTTP contexts down to TRACE
//   auto filtered = std::make_shared<zarn::FilteringLoggerOutput>(fileOutput, filter);

#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/logger_output.h"

namespace zarn {

class FilteringLoggerOutput : public ILoggerOutput {
public:
  FilteringLoggerOutput(std::shared_ptr<ILoggerOutput> inner, std::shared_ptr<LoggingFilter> filter);

  // TRACE while there are positive criteria, so the core passes everything and the filter decides.
  LogLevel GetLevel() const override;
  std::shared_ptr<LoggingFilter> GetLoggingFilter() const override { return filter_; }
  std::shared_ptr<ILoggerOutput> GetInnerOutput() const override { return inner_; }
  void Reopen() override { inner_->Reopen(); }
  void Log(const std::shared_ptr<const LogEntry>& entry, const LoggingCoreDefinition& definition) override;
  const std::string& GetSignature() const override { return signature_; }
  bool Initialize() override { return inner_->Initialize(); }

  // Whether `Log` would pass the entry on.
  bool Match(const LogEntry& entry) const;

private:
  std::string signature_;
  const std::shared_ptr<ILoggerOutput> inner_;
  const std::shared_ptr<LoggingFilter> filter_;
};

}  // namespace zarn
