#include "communication_service/zarn_utils/network/byte_queue.h"

#include <algorithm>
#include <cstring>

namespace zarn::internals {

void ByteQueue::Append(const void* data, std::size_t length) {
  if (length == 0) return;
  bytes_.append(static_cast<const char*>(data), length);
}

std::size_t ByteQueue::Peek(void* data, std::size_t count) const {
  const std::size_t copied = std::min(count, Size());
  if (copied != 0) std::memcpy(data, bytes_.data() + readOffset_, copied);
  return copied;
}

void ByteQueue::Pop(std::size_t count) {
  readOffset_ += std::min(count, Size());
  // Consumed bytes are dropped once they make up most of the block, so the block stays within
  // twice the queued size while each byte is moved a bounded number of times.
  if (readOffset_ == bytes_.size()) {
    bytes_.clear();
    readOffset_ = 0;
  } else if (readOffset_ > bytes_.size() / 2) {
    bytes_.erase(0, readOffset_);
    readOffset_ = 0;
  }
}

}  // namespace zarn::internals
