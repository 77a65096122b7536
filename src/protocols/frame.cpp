#include "protocols/frame.h"

#include <google/protobuf/message_lite.h>
#include <google/protobuf/unknown_field_set.h>

#include <limits>

namespace tavrel::protocols {

namespace {

constexpr std::size_t kLengthBytes = 2;

std::string describe(std::size_t count, const char* what) { return std::to_string(count) + " " + what; }

}  // namespace

FrameError::FrameError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

std::string writeFrame(Header header, std::string_view content) {
  if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw FrameError(FrameError::Kind::Unwritable,
                     "frame content of " + describe(content.size(), "bytes") + " does not fit the header's size field");
  }
  if (!content.empty() || header.has_size()) {
    header.set_size(static_cast<std::uint32_t>(content.size()));
  }
  std::string serialisedHeader;
  header.SerializePartialToString(&serialisedHeader);
  if (serialisedHeader.size() > 0xFFFF) {
    throw FrameError(FrameError::Kind::Unwritable, "frame header of " + describe(serialisedHeader.size(), "bytes") +
                                                       " exceeds the 65535 bytes a frame can announce");
  }
  std::string frame;
  frame.reserve(kLengthBytes + serialisedHeader.size() + content.size());
  frame.push_back(static_cast<char>(serialisedHeader.size() >> 8));
  frame.push_back(static_cast<char>(serialisedHeader.size() & 0xFF));
  frame += serialisedHeader;
  frame += content;
  return frame;
}

std::string writeFrame(Header header, const google::protobuf::MessageLite& content) {
  const std::string bytes = content.SerializePartialAsString();
  return writeFrame(std::move(header), std::string_view(bytes));
}

std::optional<FrameHeader> tryReadFrameHeader(std::string_view buffer, std::size_t maxContentSize) {
  if (buffer.size() < kLengthBytes) {
    return std::nullopt;
  }
  const auto headerLength =
      static_cast<std::size_t>((static_cast<unsigned char>(buffer[0]) << 8) | static_cast<unsigned char>(buffer[1]));
  if (buffer.size() - kLengthBytes < headerLength) {
    return std::nullopt;
  }
  FrameHeader frameHeader;
  const std::string_view headerBytes = buffer.substr(kLengthBytes, headerLength);
  if (!frameHeader.header.ParsePartialFromArray(headerBytes.data(), static_cast<int>(headerBytes.size()))) {
    throw FrameError(FrameError::Kind::MalformedHeader,
                     "frame header of " + describe(headerLength, "bytes") + " does not parse");
  }
  if (!frameHeader.header.IsInitialized()) {
    throw FrameError(FrameError::Kind::MalformedHeader,
                     "frame header lacks a required field (sort, type or the authentication "
                     "code's hmac)");
  }
  const std::size_t contentSize = frameHeader.header.size();
  if (contentSize > maxContentSize) {
    throw FrameError(FrameError::Kind::ContentTooLarge, "frame announces " + describe(contentSize, "content bytes") +
                                                            ", more than the limit of " +
                                                            std::to_string(maxContentSize));
  }
  frameHeader.code = resultCode(headerBytes);
  frameHeader.headerSize = kLengthBytes + headerLength;
  return frameHeader;
}

std::optional<Frame> tryReadFrame(std::string_view buffer, std::size_t maxContentSize) {
  auto frameHeader = tryReadFrameHeader(buffer, maxContentSize);
  if (!frameHeader) {
    return std::nullopt;
  }
  const std::size_t contentOffset = frameHeader->headerSize;
  const std::size_t contentSize = frameHeader->header.size();
  if (buffer.size() - contentOffset < contentSize) {
    return std::nullopt;
  }
  Frame frame;
  frame.header = std::move(frameHeader->header);
  frame.code = frameHeader->code;
  frame.content.assign(buffer.substr(contentOffset, contentSize));
  frame.frameSize = contentOffset + contentSize;
  return frame;
}

Frame readFrame(std::string_view buffer, std::size_t maxContentSize) {
  auto frame = tryReadFrame(buffer, maxContentSize);
  if (!frame) {
    if (buffer.size() < kLengthBytes) {
      throw FrameError(FrameError::Kind::Truncated,
                       "frame of " + describe(buffer.size(), "bytes") + " ends inside its 2-byte header length");
    }
    throw FrameError(FrameError::Kind::Truncated, "frame of " + describe(buffer.size(), "bytes") +
                                                      " ends before the header and content that it announces");
  }
  if (frame->frameSize != buffer.size()) {
    throw FrameError(FrameError::Kind::TrailingBytes,
                     describe(buffer.size() - frame->frameSize, "bytes") + " follow the frame's content");
  }
  return std::move(*frame);
}

FrameKind frameKind(const Header& header) {
  if (header.has_rseq()) {
    return FrameKind::Response;
  }
  return header.oseq() != 0 ? FrameKind::Request : FrameKind::Message;
}

std::uint32_t resultCode(std::string_view serialisedHeader) {
  // Parsed without the schema, every field stays in the order it was sent.
  google::protobuf::UnknownFieldSet fields;
  if (!fields.ParseFromArray(serialisedHeader.data(), static_cast<int>(serialisedHeader.size()))) {
    throw FrameError(FrameError::Kind::MalformedHeader,
                     "frame header of " + describe(serialisedHeader.size(), "bytes") + " does not parse");
  }
  std::uint32_t code = Header::OK;
  for (int index = 0; index < fields.field_count(); ++index) {
    const auto& field = fields.field(index);
    if (field.number() == Header::kCodeFieldNumber && field.type() == google::protobuf::UnknownField::TYPE_VARINT) {
      code = static_cast<std::uint32_t>(field.varint());
    }
  }
  return code;
}

bool isSuccessCode(std::uint32_t code) { return code >= 200 && code <= 299; }

}  // namespace tavrel::protocols
