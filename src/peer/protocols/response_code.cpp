#include "peer/protocols/response_code.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "peer/protocols/header.pb.h"

namespace zarn::protocols::pb {

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr int kCodeFieldNumber = 101;

}  // namespace

std::optional<std::uint64_t> FindUnknownVarint(const std::string& unknownFields, int field, bool* irregular) {
  std::optional<std::uint64_t> found;
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(unknownFields.data()),
                                               static_cast<int>(unknownFields.size()));
  for (std::uint32_t tag = input.ReadTag(); tag != 0; tag = input.ReadTag()) {
    if (tag == WireFormatLite::MakeTag(field, WireFormatLite::WIRETYPE_VARINT)) {
      std::uint64_t value = 0;
      if (!input.ReadVarint64(&value)) break;
      found = value;
      continue;
    }
    if (WireFormatLite::GetTagFieldNumber(tag) == field && irregular) *irregular = true;
    if (!WireFormatLite::SkipField(&input, tag)) break;
  }
  if (irregular && input.CurrentPosition() < static_cast<int>(unknownFields.size())) *irregular = true;
  return found;
}

std::uint32_t GetResponseCode(const Header& header) {
  if (header.HasExtension(Response::code)) return static_cast<std::uint32_t>(header.GetExtension(Response::code));
  return static_cast<std::uint32_t>(
      FindUnknownVarint(header.unknown_fields(), kCodeFieldNumber).value_or(Response::OK));
}

}  // namespace zarn::protocols::pb
