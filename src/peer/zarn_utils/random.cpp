#include "peer/zarn_utils/random.h"

#include <random>

#include "communication_service/zarn_utils/random.h"

namespace zarn_1_92_2 {

const char Random::chars[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()`~-_=+[{]}\\|;:'\",<.>/? ";

Random::result_type Random::operator()() { return zarn::RandomByteGenerator<result_type>()(); }

std::string Random::String(std::size_t length) {
  std::uniform_int_distribution<std::size_t> position(0, sizeof chars - 2);
  std::string text(length, ' ');
  for (auto& character : text) character = chars[position(*this)];
  return text;
}

std::string Random::Binary(std::size_t length) {
  std::string bytes(length, '\0');
  if (length != 0) zarn::internals::ReadRandomBytes(bytes.data(), length);
  return bytes;
}

}  // namespace zarn_1_92_2
