#include "communication_service/zarn_utils/process/process.h"

#include <unistd.h>

namespace zarn {

Process::Process(std::shared_ptr<ILoggerRoot> loggerRoot) : logger_("Process", std::move(loggerRoot)) {}

std::uint32_t Process::GetCurrentPid() { return static_cast<std::uint32_t>(::getpid()); }

bool Process::Start(const std::string&, StartMode, std::uint32_t) { return false; }

bool Process::WaitForProcessInitialization(std::uint32_t) { return false; }

void Process::WaitForProcessTermination(std::uint32_t) {}

void Process::Close(ShutdownMode, std::uint32_t) {}

}  // namespace zarn
