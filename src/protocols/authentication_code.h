#pragma once
// Message authentication code of the privileged service's sort: HMAC-SHA512 of the frame's
// serialised content, as 128 lower-case hexadecimal characters in the header's
// `authentication_code`. The key is the channel's shared secret from each end's configuration
// (never logged, never built in); an empty key is refused, so a receiver always checks.
//
//   Header header;  // sort 4, type, oseq ...
//   signHeader(header, key, request);                  // before writeFrame(header, request)
//   ...
//   verifyHeader(frame.header, key, parsedRequest);    // throws AuthenticationError

#include <stdexcept>
#include <string>
#include <string_view>

#include "protocols/header.pb.h"

namespace google::protobuf {
class MessageLite;
}

namespace tavrel::protocols {

class AuthenticationError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// HMAC-SHA512 of `content` under `key` as 128 lower-case hexadecimal characters.
std::string authenticationCode(std::string_view key, std::string_view content);

// Sets the header's authentication code for the given content bytes or message.
void signHeader(zarn::protocols::pb::Header& header, std::string_view key, std::string_view content);
void signHeader(zarn::protocols::pb::Header& header, std::string_view key,
                const google::protobuf::MessageLite& content);

// Checks the header's code against the content. For a message, the code is taken over the
// message serialised again, so a parsed message verifies with the bytes its sender signed.
// Throws AuthenticationError when the code is missing, lacks its hmac or does not match.
void verifyHeader(const zarn::protocols::pb::Header& header, std::string_view key, std::string_view content);
void verifyHeader(const zarn::protocols::pb::Header& header, std::string_view key,
                  const google::protobuf::MessageLite& content);

}  // namespace tavrel::protocols
