#pragma once
// The running process's id. Starting other processes is not available on this platform:
// the operations that would do it report failure or do nothing.
//
//   std::string pidText = std::to_string(zarn::Process::GetCurrentPid());

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {

class ILoggerRoot;

class Process {
public:
  enum class StartMode : std::uint32_t {};
  enum class ShutdownMode : std::uint32_t {};

  explicit Process(std::shared_ptr<ILoggerRoot> loggerRoot);

  static std::uint32_t GetCurrentPid();

  // Not available here: false.
  bool Start(const std::string& command, StartMode mode, std::uint32_t value);
  bool IsRunning() const { return false; }
  bool WaitForProcessInitialization(std::uint32_t timeout);
  void WaitForProcessTermination(std::uint32_t timeout);
  void Close(ShutdownMode mode, std::uint32_t timeout);

private:
  ContextLogger logger_;
};

}  // namespace zarn
