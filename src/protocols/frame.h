#pragma once
// Frames of the local framed protocol: a 2-byte big-endian length of the serialised header,
// the `zarn::protocols::pb::Header`, then exactly `size` bytes of content (one serialised
// message of the package that the header's sort names).
//
// Readers take bytes from outside the process, so every length is checked against the buffer
// and a stated content limit before anything is read; a bad frame is a `FrameError`.
//
//   Header header;
//   header.set_sort(1);
//   header.set_type(communication_service::GET_USER_STATS_REQUEST);
//   header.set_oseq(17);
//   std::string bytes = writeFrame(header, request);       // request: any protobuf message
//
//   while (auto frame = tryReadFrame(received, kMaxContent)) {   // nullopt: wait for more
//     received.erase(0, frame->frameSize);
//     handle(frame->header, frame->content, frame->code);
//   }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "protocols/header.pb.h"

namespace google::protobuf {
class MessageLite;
}

namespace tavrel::protocols {

using zarn::protocols::pb::Header;

class FrameError : public std::runtime_error {
public:
  enum class Kind {
    Truncated,        // the buffer ends inside the frame
    TrailingBytes,    // bytes follow a frame that should stand alone
    MalformedHeader,  // the header does not parse or lacks `sort` or `type`
    ContentTooLarge,  // `size` exceeds the reader's limit
    Unwritable,       // header or content too long for the frame format
  };

  FrameError(Kind kind, const std::string& message);
  Kind kind() const { return kind_; }

private:
  Kind kind_;
};

struct Frame {
  Header header;
  std::string content;
  std::size_t frameSize = 0;        // bytes of the buffer that the frame took
  std::uint32_t code = Header::OK;  // the result code as sent: `resultCode` of the header's bytes
};

// Builds a frame. `size` is set from a non-empty content; with an empty content it is written
// as 0 only when the caller has set it (some writers always write it, others leave it out).
std::string writeFrame(Header header, std::string_view content);
std::string writeFrame(Header header, const google::protobuf::MessageLite& content);

// Reads the frame at the start of `buffer`. Returns nullopt while the buffer holds only part of
// it; throws FrameError for a malformed header or a content above `maxContentSize`.
std::optional<Frame> tryReadFrame(std::string_view buffer, std::size_t maxContentSize);

// The length and header at the start of `buffer`, for readers that take the content apart
// from the header: nullopt while the buffer ends inside them; FrameError as for tryReadFrame.
struct FrameHeader {
  Header header;
  std::size_t headerSize = 0;       // bytes of the buffer that the length and the header took
  std::uint32_t code = Header::OK;  // the result code as sent: `resultCode` of the header's bytes
};
std::optional<FrameHeader> tryReadFrameHeader(std::string_view buffer, std::size_t maxContentSize);

// Reads a buffer that must hold exactly one whole frame; throws FrameError otherwise.
Frame readFrame(std::string_view buffer, std::size_t maxContentSize);

// A frame with `rseq` answers a request; one with a non-zero `oseq` is a request; any other
// frame (an `oseq` of 0 included) is a message that expects no answer.
enum class FrameKind { Request, Response, Message };
FrameKind frameKind(const Header& header);

// The result code in a serialised header, as sent: the last `code` field of the bytes, as the
// generated parser keeps the last of a repeated field. The generated `code()` reads a number
// outside `Header_Code` (kept among the unknown fields) as OK and cannot tell which of a valid
// and an invalid number came last; this returns the number itself, so 502 stays a failure.
// 200 without a `code` field; throws FrameError (MalformedHeader) for bytes that do not parse.
std::uint32_t resultCode(std::string_view serialisedHeader);
bool isSuccessCode(std::uint32_t code);

}  // namespace tavrel::protocols
