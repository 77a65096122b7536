#pragma once
// The orderly stop of the service from inside a processing step, and the small serving loop
// that waits for one. Both are caught apart from runtime errors: a stop is not a failure.
//
//   throw tavrel::common::StopServingException("No life marks after specified threshold period");
//
//   tavrel::common::DataProcessorServer server(&dataProcessors, 10);
//   server.Serve();          // until a processing step throws StopServingException or Stop()

#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"

namespace zarn {
class IDataProcessorManager;
}

namespace tavrel::common {

class IStopServingException : public zarn::IError {};

class StopServingException : public IStopServingException {
public:
  explicit StopServingException(std::string message = {}) : message_(std::move(message)) {}
  const char* GetName() const override { return "StopServingException"; }
  const char* GetMsg() const override { return message_.c_str(); }
  // "StopServingException", then ": " and the message when there is one.
  std::string ToString(bool includeDetails = false) const override;
  std::size_t ToString(char* buffer, std::size_t size, bool includeDetails = false) const override;

private:
  std::string message_;
};

// Called after every reconfiguration of the application.
class IConfigurationChangedInternalListener : public zarn::TypeAwareListener<87> {
public:
  virtual void OnConfigurationChanged() = 0;
};

class DataProcessorServer {
public:
  DataProcessorServer(zarn::IDataProcessorManager* manager, std::uint32_t sleepMilliseconds);

  // Processes and sleeps until stopped; a stop-serving exception ends it without a last sleep.
  // Other errors pass to the caller.
  void Serve();
  void Stop() { stopped_ = true; }

private:
  zarn::IDataProcessorManager* manager_;
  std::uint32_t sleepMilliseconds_;
  bool stopped_ = false;
};

}  // namespace tavrel::common
