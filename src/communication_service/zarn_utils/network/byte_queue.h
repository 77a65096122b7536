#pragma once
// The unbounded byte queue behind every transport's incoming and outgoing buffer: appended at
// the back, consumed at the front, one contiguous block so that readers can see it whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn::internals {

class ByteQueue {
public:
  void Append(const void* data, std::size_t length);
  std::size_t Size() const { return bytes_.size() - readOffset_; }
  bool Empty() const { return Size() == 0; }
  // Copies min(count, Size()) bytes from the front; returns that number.
  std::size_t Peek(void* data, std::size_t count) const;
  // Discards min(count, Size()) bytes from the front.
  void Pop(std::size_t count);
  // The queued bytes, valid until the next change.
  std::string_view View() const { return std::string_view(bytes_).substr(readOffset_); }

private:
  std::string bytes_;
  std::size_t readOffset_ = 0;
};

}  // namespace zarn::internals
