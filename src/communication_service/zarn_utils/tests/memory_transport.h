#pragma once
// A transport held in memory for tests of the layers above transports: what the code under test
// sends is kept in `sent`, and `Deliver` plays bytes that the far end sent.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/transport.h"

namespace zarn::testing {

class MemoryTransport : public AbstractTransport {
public:
  explicit MemoryTransport(std::shared_ptr<ILoggerRoot> root) : AbstractTransport("MemoryTransport", std::move(root)) {}

  void Deliver(const std::string& bytes) {
    incoming_.Append(bytes.data(), bytes.size());
    if (listener_) listener_->OnDataReceived();
  }
  // The far end closed.
  void Drop() { CloseImpl(true); }

  std::string sent;
  bool closed = false;

protected:
  std::size_t SendImpl(const void* data, std::size_t length) override {
    if (closed) return 0;
    sent.append(static_cast<const char*>(data), length);
    return length;
  }
  bool CloseImpl(bool) override {
    if (closed) return false;
    closed = true;
    if (listener_) listener_->OnClosed();
    return true;
  }
};

}  // namespace zarn::testing
