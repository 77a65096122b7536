#pragma once
// `RegistryElevator`: the operations on the system's registry that need more rights than the
// client has (implemented by the client of the privileged service).
//
//   if (!elevator.updateVersionInRegistry()) Logger::Warning("The version was not recorded.");

namespace tavrel::operating_system {

class RegistryElevator {
public:
  virtual ~RegistryElevator() = default;
  virtual bool updateVersionInRegistry() = 0;
  virtual bool writeVulkanRegistryKeys() = 0;
};

}  // namespace tavrel::operating_system
