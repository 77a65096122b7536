#pragma once
// Random values of the communication service.
//
//   auto random = std::make_shared<zarn::Random>();          // seeded from OpenSSL
//   std::uniform_int_distribution<std::uint32_t> pick(0, 0xFFFFFFFE);
//   std::uint32_t id = pick(random->GetEngine());
//   std::uint64_t secret = zarn::RandomByteGenerator<unsigned long long>()();
//
// `Random` is a Mersenne Twister: its output can be predicted from what it has produced, so
// it serves identifiers and test data only. Keys, nonces, masks and anything else that must
// not be guessed come from `RandomByteGenerator`, which reads OpenSSL's generator on every call.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace zarn {

namespace internals {
// Fills `data` from OpenSSL's generator; throws `RuntimeError` with OpenSSL's text on failure.
void ReadRandomBytes(void* data, std::size_t length);
}  // namespace internals

template <typename Value>
class RandomByteGenerator {
public:
  Value operator()() const {
    Value value{};
    internals::ReadRandomBytes(&value, sizeof value);
    return value;
  }
};

class Random {
public:
  // Seeds the engine once with 64 bits from `RandomByteGenerator`.
  Random();

  // `length` printable ASCII characters (codes 32 to 126).
  std::string String(std::size_t length);
  // `length` bytes, each from 0 to 127.
  std::string Binary(std::size_t length);

  // Not guarded: one thread at a time.
  std::mt19937_64& GetEngine() { return engine_; }

private:
  std::mt19937_64 engine_;
};

}  // namespace zarn
