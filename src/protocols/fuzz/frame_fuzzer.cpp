// Feeds bytes from a peer to the frame readers: a stream of frames as the connection's read loop
// takes them, the header reader of readers that take the content apart, the result code of a
// serialised header, and the same bytes as one frame that must stand alone. A frame that reads
// must write back into a frame with the same content.
#include "protocols/frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::size_t kFuzzContentLimit = 1 << 16;

void checkRewrite(const tavrel::protocols::Frame& frame) {
  using namespace tavrel::protocols;
  std::string bytes;
  try {
    bytes = writeFrame(frame.header, frame.content);
  } catch (const FrameError&) {
    // A header read from non-canonical bytes can grow past 65535 bytes when written again.
    return;
  }
  if (readFrame(bytes, kFuzzContentLimit).content != frame.content) std::abort();
}

void readStream(std::string_view received) {
  using namespace tavrel::protocols;
  try {
    while (auto frame = tryReadFrame(received, kFuzzContentLimit)) {
      if (frame->frameSize == 0 || frame->frameSize > received.size()) std::abort();
      const auto header = tryReadFrameHeader(received, kFuzzContentLimit);
      if (!header || header->headerSize > frame->frameSize) std::abort();
      received.remove_prefix(frame->frameSize);
      frameKind(frame->header);
      isSuccessCode(header->code);
      checkRewrite(*frame);
    }
  } catch (const FrameError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  readStream(bytes);
  try {
    tavrel::protocols::readFrame(bytes, kFuzzContentLimit);
  } catch (const tavrel::protocols::FrameError&) {}
  return 0;
}
