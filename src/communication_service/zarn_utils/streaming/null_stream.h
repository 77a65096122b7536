#pragma once
// A stream that takes every byte written and keeps none; reads give nothing. A sink for data
// that only a decorator around it needs (a digest of compressed bytes, for example).
//
//   auto sink = std::make_shared<zarn::NullStream>();
//   zarn::CalculateHashOnWriteStream<zarn::security::openssl::Md5> hashing(sink);

#include <cstddef>
#include <cstdint>
#include <string>

#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace zarn {

class NullStream : public IStringStream {
public:
  std::size_t Read(char*, std::size_t) override { return 0; }
  std::size_t Write(const char*, std::size_t count) override {
    written_ += count;
    return count;
  }
  void SeekFront() override {}
  bool IsEmpty() const override { return written_ == 0; }
  bool IsValid() const override { return true; }
  std::int32_t GetLastError() const override { return 0; }
  // The bytes written so far.
  std::uint64_t GetSize() const override { return written_; }
  std::string ToString() const override { return {}; }

private:
  std::uint64_t written_ = 0;
};

}  // namespace zarn
