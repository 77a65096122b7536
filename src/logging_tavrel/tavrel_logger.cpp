#include "logging_tavrel/tavrel_logger.h"

#include "client_base/client_identity.h"
#include "file_system/path.h"
#include "fundamentals/version.h"
#include "logging/logger_start.h"
#include "service_library/application_environment.h"

namespace tavrel::logging_tavrel {

void startTavrelLogger(const std::string& loggerName, const std::string& fileName,
                       const logging::LoggerConfig& config) {
  logging::startLoggerFile(loggerName, fileName, config, client_base::tavrelVersion(), client_base::tavrelBuiltOn(),
                           file_system::Path(service_library::ApplicationEnvironment::GetLogsPath()));
}

void changeTavrelLogger(const std::string& loggerName, const std::string& fileName,
                        const logging::LoggerConfig& config) {
  logging::changeLoggerFile(loggerName, fileName, config, client_base::tavrelVersion(), client_base::tavrelBuiltOn(),
                            file_system::Path(service_library::ApplicationEnvironment::GetLogsPath()));
}

}  // namespace tavrel::logging_tavrel
