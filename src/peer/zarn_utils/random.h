#pragma once
// Random values of the peer library, every one of them from OpenSSL's generator: request and
// instance ids, web-socket masks and anything else that must not be guessed from what came
// before. `Random` is also a uniform random bit generator for the standard distributions.
//
//   zarn_1_92_2::Random random;
//   std::uniform_int_distribution<std::uint64_t> pick;
//   std::uint64_t requestId = pick(random);
//   std::string mask = random.Binary(4);          // four full bytes
//   std::string nonce = random.String(16);        // printable characters
//
// A generator that cannot give strong bytes throws `RuntimeError`; keys use
// `security::GetRandomBytes`, which reports that with false.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn_1_92_2 {

class Random {
public:
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xFFFFFFFFu; }

  // The 95 printable ASCII characters `String` draws from.
  static const char chars[];

  result_type operator()();
  // `length` characters, each drawn uniformly from `chars`.
  std::string String(std::size_t length);
  // `length` bytes over their whole range.
  std::string Binary(std::size_t length);
};

}  // namespace zarn_1_92_2
