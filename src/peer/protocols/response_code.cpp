#include "peer/protocols/response_code.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include "peer/protocols/header.pb.h"

namespace zarn::protocols::pb {

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr int kCodeFieldNumber = 101;

}  // namespace

std::uint32_t GetResponseCode(const Header& header) {
  if (header.HasExtension(Response::code)) return static_cast<std::uint32_t>(header.GetExtension(Response::code));
  std::uint32_t code = Response::OK;
  const std::string& unknown = header.unknown_fields();
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(unknown.data()),
                                               static_cast<int>(unknown.size()));
  for (std::uint32_t tag = input.ReadTag(); tag != 0; tag = input.ReadTag()) {
    if (tag == WireFormatLite::MakeTag(kCodeFieldNumber, WireFormatLite::WIRETYPE_VARINT)) {
      std::uint64_t value = 0;
      if (!input.ReadVarint64(&value)) break;
      code = static_cast<std::uint32_t>(value);
    } else if (!WireFormatLite::SkipField(&input, tag)) {
      break;
    }
  }
  return code;
}

}  // namespace zarn::protocols::pb
