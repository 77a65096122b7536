#pragma once
// The response code of a peer frame header, as its sender wrote it. The header's `code`
// extension is an enumeration of eleven values, and the generated parser moves any other number
// into the unknown fields, where it would read as `OK`; these functions keep the number, so a
// 502 from a newer service is a server error, never a success.
//
//   zarn::protocols::pb::Header header;
//   header.ParseFromString(bytes);
//   std::uint32_t code = zarn::protocols::pb::GetResponseCode(header);   // 200 when absent
//   if (!zarn::protocols::pb::IsSuccessCode(code)) { ... }

#include <cstdint>
#include <optional>
#include <string>

namespace zarn::protocols::pb {

class Header;

// The `code` of `header`: the extension when set, else the last field 101 kept among the
// unknown fields, else 200.
std::uint32_t GetResponseCode(const Header& header);

// The last varint that a generated parser set aside under `field` among a message's unknown
// fields (an enumeration number it did not know, for one); none when there is none.
// `irregular`, when given, is set when the field came in another wire form or the bytes
// could not be read to their end.
std::optional<std::uint64_t> FindUnknownVarint(const std::string& unknownFields, int field, bool* irregular = nullptr);

// Judged by range: 200 to 299 success, 400 to 499 client error, 500 and above server error.
inline bool IsSuccessCode(std::uint32_t code) { return code >= 200 && code <= 299; }
inline bool IsClientErrorCode(std::uint32_t code) { return code >= 400 && code <= 499; }
inline bool IsServerErrorCode(std::uint32_t code) { return code >= 500; }

}  // namespace zarn::protocols::pb
