#pragma once
// The frame header of the framed protobuf protocol as it travels: the message
// "zarn.protocols.pb.Header" (sort 1, type 2, size 3, oseq 4, and the response fields rseq 100,
// code 101, description 102, retry_after 103), read and written with protobuf's wire-format
// calls instead of a generated class. The communication service and the peer library carry two
// revisions of that schema, which encode to the same bytes but may not meet in one program;
// the framed connection that both use therefore depends on neither.
//
//   internals::ZarnPbWireHeader header;
//   header.sort = 1;
//   header.type = 3;
//   header.oseq = 7;
//   std::string frame = internals::WriteZarnPbFrame(header, content);   // length, header, content
//   internals::ZarnPbWireHeader read = internals::ParseZarnPbWireHeader(serialisedHeader);
//
// Fields are written in field-number order, as the generated classes write them; a reader
// skips fields it does not know (the newer revision's authentication code, for one).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarn::internals {

struct ZarnPbWireHeader {
  std::uint32_t sort = 0;
  std::uint32_t type = 0;
  std::optional<std::uint32_t> size;
  std::optional<std::uint32_t> oseq;
  std::optional<std::uint32_t> rseq;
  // The number as sent, also one that the protocol's code enumeration does not name: a 502
  // stays a server error instead of reading as the default 200.
  std::optional<std::uint32_t> code;
  std::optional<std::string> description;
  std::optional<std::uint32_t> retryAfter;
};

class ZarnPbWireError : public std::runtime_error {
public:
  enum class Kind {
    MalformedHeader,  // the header does not parse or lacks sort or type
    Unwritable,       // header or content too long for the frame format
  };

  ZarnPbWireError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
  Kind kind() const { return kind_; }

private:
  Kind kind_;
};

// The 2-byte big-endian header length, the header, then the content; `size` is set from a
// non-empty content. Throws Unwritable for a header above 65535 bytes or content of 4 GiB.
std::string WriteZarnPbFrame(ZarnPbWireHeader header, std::string_view content);
// The header alone, without its length prefix.
std::string SerializeZarnPbWireHeader(const ZarnPbWireHeader& header);
// Parses a serialised header (the bytes after the length prefix); throws MalformedHeader.
ZarnPbWireHeader ParseZarnPbWireHeader(std::string_view bytes);

}  // namespace zarn::internals
