#pragma once
// A POCO log channel that keeps the most recent lines in memory, for problem reports.
//
//   Poco::AutoPtr<RecentMemoryBufferChannel> recent(new RecentMemoryBufferChannel);
//   recent->log(Poco::Message("Client", "line", Poco::Message::PRIO_INFORMATION));
//   std::string lines = recent->getContents();  // "line\n"

#include <Poco/Channel.h>

#include <deque>
#include <string>

namespace tavrel::service_library {

class RecentMemoryBufferChannel : public Poco::Channel {
public:
  static constexpr std::size_t maxLines = 49;

  void log(const Poco::Message& message) override;
  // The kept lines, oldest first, each followed by "\n".
  std::string getContents() const;

protected:
  ~RecentMemoryBufferChannel() override;

private:
  std::deque<std::string> lines_;
};

}  // namespace tavrel::service_library
