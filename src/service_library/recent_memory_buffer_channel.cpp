#include "service_library/recent_memory_buffer_channel.h"

#include <Poco/Message.h>

#include <mutex>

namespace tavrel::service_library {

namespace {
std::mutex recentMemoryBufferChannelGuard;
}

RecentMemoryBufferChannel::~RecentMemoryBufferChannel() = default;

void RecentMemoryBufferChannel::log(const Poco::Message& message) {
  const std::lock_guard lock(recentMemoryBufferChannelGuard);
  lines_.push_back(message.getText());
  while (lines_.size() > maxLines) {
    lines_.pop_front();
  }
}

std::string RecentMemoryBufferChannel::getContents() const {
  const std::lock_guard lock(recentMemoryBufferChannelGuard);
  std::string contents;
  for (const auto& line : lines_) {
    contents += line;
    contents += '\n';
  }
  return contents;
}

}  // namespace tavrel::service_library
