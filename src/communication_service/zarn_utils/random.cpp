#include "communication_service/zarn_utils/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include "communication_service/zarn_utils/error.h"

namespace zarn {

void internals::ReadRandomBytes(void* data, std::size_t length) {
  if (RAND_bytes(static_cast<unsigned char*>(data), static_cast<int>(length)) != 1) {
    char text[1024] = {};
    ERR_error_string_n(ERR_peek_last_error(), text, sizeof text);
    throw RuntimeError("%s", text);
  }
}

Random::Random() : engine_(RandomByteGenerator<unsigned long long>()()) {}

std::string Random::String(std::size_t length) {
  std::uniform_int_distribution<int> printable(32, 126);
  std::string text(length, ' ');
  for (auto& character : text) character = static_cast<char>(printable(engine_));
  return text;
}

std::string Random::Binary(std::size_t length) {
  std::uniform_int_distribution<int> lowHalf(0, 127);
  std::string bytes(length, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(lowHalf(engine_));
  return bytes;
}

}  // namespace zarn
