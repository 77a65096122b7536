#include "communication_service/service/stop_serving_exception.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "communication_service/zarn_utils/data_processor/data_processor.h"

namespace tavrel::common {

std::string StopServingException::ToString(bool) const {
  return message_.empty() ? std::string(GetName()) : std::string(GetName()) + ": " + message_;
}

std::size_t StopServingException::ToString(char* buffer, std::size_t size, bool includeDetails) const {
  const std::string text = ToString(includeDetails);
  if (size == 0) return text.size();
  const std::size_t copied = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return text.size();
}

DataProcessorServer::DataProcessorServer(zarn::IDataProcessorManager* manager, std::uint32_t sleepMilliseconds)
    : manager_(manager), sleepMilliseconds_(sleepMilliseconds) {}

void DataProcessorServer::Serve() {
  while (!stopped_) {
    try {
      manager_->ProcessData();
    } catch (const IStopServingException&) {
      stopped_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds_));
  }
}

}  // namespace tavrel::common
