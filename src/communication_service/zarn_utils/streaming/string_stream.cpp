#include "communication_service/zarn_utils/streaming/string_stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zarn {

namespace {

constexpr std::size_t kStreamBlockSize = 4096;

}  // namespace

std::size_t StringStream::Read(char* buffer, std::size_t count) {
  const std::size_t available = data_.size() - std::min(readPosition_, data_.size());
  const std::size_t copied = std::min(count, available);
  std::memcpy(buffer, data_.data() + readPosition_, copied);
  readPosition_ += copied;
  return copied;
}

std::size_t StringStream::Write(const char* data, std::size_t count) {
  data_.append(data, count);
  return count;
}

std::size_t StringStream::Consume(std::size_t count) {
  const std::size_t removed = std::min(count, data_.size());
  data_.erase(0, removed);
  readPosition_ -= std::min(readPosition_, removed);
  return removed;
}

void StringStream::Clear() {
  data_.clear();
  readPosition_ = 0;
}

bool StreamUtils::AreEqual(IStringStream& first, IStringStream& second) {
  if (first.GetSize() != second.GetSize()) return false;
  std::array<char, kStreamBlockSize> firstBlock;
  std::array<char, kStreamBlockSize> secondBlock;
  for (;;) {
    const std::size_t firstCount = first.Read(firstBlock.data(), firstBlock.size());
    const std::size_t secondCount = second.Read(secondBlock.data(), secondBlock.size());
    if (!first.IsValid() || !second.IsValid() || firstCount != secondCount) return false;
    if (std::memcmp(firstBlock.data(), secondBlock.data(), firstCount) != 0) return false;
    if (firstCount < kStreamBlockSize) return true;
  }
}

bool StreamUtils::Copy(IStringStream& source, IStringStream& target) {
  std::array<char, kStreamBlockSize> block;
  for (;;) {
    const std::size_t count = source.Read(block.data(), block.size());
    if (!source.IsValid()) return false;
    if (count > 0 && target.Write(block.data(), count) < count) return false;
    if (count < kStreamBlockSize) return true;
  }
}

}  // namespace zarn
