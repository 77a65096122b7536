#pragma once
// Every component of the peer library logs through a context logger named after itself, bound
// to a logger root. These are the communication service's loggers and roots, except that the
// peer writes a fatal line with an error as "description; message" (the service writes it like
// warnings and errors, "message: error=description"), and cuts the whole line, the error's
// description included, at 4095 characters.
//
//   zarn_1_92_2::ContextLogger logger("ZarnPbConnection(CommunicationService)", root);
//   logger.Info("connected to %s", address.c_str());   // formatted only when INFO passes
//   logger.Error(error, "send failed");                 // "send failed: error=Zarn Error: ..."
//   logger.Fatal(error, "giving up");                   // "Zarn Error: ...; giving up"
//
// The lowest level is set by the logging core; until a core sets it nothing passes.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "peer/zarn_utils/logging/log_level.h"

namespace zarn_1_92_2 {

using zarn::ErrorWrapper;
using zarn::FakeLoggerRoot;
using zarn::IContextLogger;
using zarn::ILoggerRoot;
using zarn::IScopedLoggerRoot;

class ContextLogger : public zarn::ContextLogger {
public:
  using zarn::ContextLogger::ContextLogger;
  using zarn::ContextLogger::Error;
  using zarn::ContextLogger::Fatal;
  using zarn::ContextLogger::Warning;

  void Warning(const ErrorWrapper& error, const char* format, ...) const override __attribute__((format(printf, 3, 4)));
  void Error(const ErrorWrapper& error, const char* format, ...) const override __attribute__((format(printf, 3, 4)));
  void Fatal(const ErrorWrapper& error, const char* format, ...) const override __attribute__((format(printf, 3, 4)));
};

}  // namespace zarn_1_92_2
