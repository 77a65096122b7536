#pragma once
// What the logging core hands its outputs: one shared, unchanging record per message and the
// identity of the process (application, version, host, instance id). Outputs implement
// `ILoggerOutput`; those that write somewhere derive from `AbstractLoggerOutput`. These are the
// communication service's types.
//
//   class MemoryOutput : public zarn_1_92_2::AbstractLoggerOutput {
//   public:
//     MemoryOutput() : AbstractLoggerOutput(zarn_1_92_2::LogLevel::INFO) {}
//     bool Initialize() override { return initialized_ = true; }
//     void Log(const std::shared_ptr<const zarn_1_92_2::LogEntry>& entry,
//              const zarn_1_92_2::LoggingCoreDefinition& definition) override;
//   };

#include "communication_service/zarn_utils/logging/log_entry.h"
#include "communication_service/zarn_utils/logging/logger_output.h"

namespace zarn_1_92_2 {

using zarn::AbstractLoggerOutput;
using zarn::ILoggerOutput;
using zarn::LogEntry;
using zarn::LoggerOutputSet;
using zarn::LoggingCoreDefinition;

}  // namespace zarn_1_92_2
