#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <limits>

namespace zarn::internals {

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr std::size_t kFrameLengthBytes = 2;
constexpr std::size_t kMaxHeaderBytes = 0xFFFF;

enum WireField : int {
  kSort = 1,
  kType = 2,
  kSize = 3,
  kOseq = 4,
  kRseq = 100,
  kCode = 101,
  kDescription = 102,
  kRetryAfter = 103,
};

void WriteNumber(google::protobuf::io::CodedOutputStream& output, int field,
                 const std::optional<std::uint32_t>& value) {
  if (!value) return;
  output.WriteTag(WireFormatLite::MakeTag(field, WireFormatLite::WIRETYPE_VARINT));
  output.WriteVarint32(*value);
}

// A known field that arrives with another wire type is an unknown field to the generated
// classes, and is skipped here as well.
bool ReadNumber(google::protobuf::io::CodedInputStream& input, std::uint32_t tag, std::optional<std::uint32_t>& value) {
  if (WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_VARINT) {
    return WireFormatLite::SkipField(&input, tag);
  }
  std::uint64_t number = 0;
  if (!input.ReadVarint64(&number)) return false;
  value = static_cast<std::uint32_t>(number);
  return true;
}

bool ReadText(google::protobuf::io::CodedInputStream& input, std::uint32_t tag, std::optional<std::string>& value) {
  if (WireFormatLite::GetTagWireType(tag) != WireFormatLite::WIRETYPE_LENGTH_DELIMITED) {
    return WireFormatLite::SkipField(&input, tag);
  }
  std::string text;
  if (!WireFormatLite::ReadString(&input, &text)) return false;
  value = std::move(text);
  return true;
}

}  // namespace

std::string SerializeZarnPbWireHeader(const ZarnPbWireHeader& header) {
  std::string bytes;
  {
    google::protobuf::io::StringOutputStream stream(&bytes);
    google::protobuf::io::CodedOutputStream output(&stream);
    WriteNumber(output, kSort, header.sort);
    WriteNumber(output, kType, header.type);
    WriteNumber(output, kSize, header.size);
    WriteNumber(output, kOseq, header.oseq);
    WriteNumber(output, kRseq, header.rseq);
    WriteNumber(output, kCode, header.code);
    if (header.description) {
      output.WriteTag(WireFormatLite::MakeTag(kDescription, WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
      output.WriteVarint32(static_cast<std::uint32_t>(header.description->size()));
      output.WriteString(*header.description);
    }
    WriteNumber(output, kRetryAfter, header.retryAfter);
  }
  return bytes;
}

std::string WriteZarnPbFrame(ZarnPbWireHeader header, std::string_view content) {
  if (content.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw ZarnPbWireError(ZarnPbWireError::Kind::Unwritable, "frame content of " + std::to_string(content.size()) +
                                                                 " bytes does not fit the header's size field");
  }
  if (!content.empty()) header.size = static_cast<std::uint32_t>(content.size());
  const std::string serialised = SerializeZarnPbWireHeader(header);
  if (serialised.size() > kMaxHeaderBytes) {
    throw ZarnPbWireError(ZarnPbWireError::Kind::Unwritable, "frame header of " + std::to_string(serialised.size()) +
                                                                 " bytes exceeds the 65535 bytes a frame can announce");
  }
  std::string frame;
  frame.reserve(kFrameLengthBytes + serialised.size() + content.size());
  frame.push_back(static_cast<char>(serialised.size() >> 8));
  frame.push_back(static_cast<char>(serialised.size() & 0xFF));
  frame += serialised;
  frame += content;
  return frame;
}

ZarnPbWireHeader ParseZarnPbWireHeader(std::string_view bytes) {
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
  ZarnPbWireHeader header;
  std::optional<std::uint32_t> sort;
  std::optional<std::uint32_t> type;
  bool parsed = true;
  while (parsed && static_cast<std::size_t>(input.CurrentPosition()) < bytes.size()) {
    const std::uint32_t tag = input.ReadTag();
    if (tag == 0) {
      parsed = false;
      break;
    }
    switch (WireFormatLite::GetTagFieldNumber(tag)) {
      case kSort:
        parsed = ReadNumber(input, tag, sort);
        break;
      case kType:
        parsed = ReadNumber(input, tag, type);
        break;
      case kSize:
        parsed = ReadNumber(input, tag, header.size);
        break;
      case kOseq:
        parsed = ReadNumber(input, tag, header.oseq);
        break;
      case kRseq:
        parsed = ReadNumber(input, tag, header.rseq);
        break;
      case kCode:
        parsed = ReadNumber(input, tag, header.code);
        break;
      case kDescription:
        parsed = ReadText(input, tag, header.description);
        break;
      case kRetryAfter:
        parsed = ReadNumber(input, tag, header.retryAfter);
        break;
      default:
        parsed = WireFormatLite::SkipField(&input, tag);
        break;
    }
  }
  if (!parsed) {
    throw ZarnPbWireError(ZarnPbWireError::Kind::MalformedHeader,
                          "frame header of " + std::to_string(bytes.size()) + " bytes does not parse");
  }
  if (!sort || !type) {
    throw ZarnPbWireError(ZarnPbWireError::Kind::MalformedHeader, "frame header lacks its sort or type");
  }
  header.sort = *sort;
  header.type = *type;
  return header;
}

}  // namespace zarn::internals
