#include "communication_service/zarn_utils/network/traffic_dump.h"

#include <strings.h>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/request_context.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

namespace {

constexpr std::size_t kVisibleAuthorizationCharacters = 16;
constexpr std::size_t kVisibleTargetCharacters = 8;
constexpr std::size_t kVisibleCredentialCharacters = 4;
constexpr const char* kOctetStream = "application/octet-stream";

// Headers that carry credentials, with the characters each may show. "Authorization" keeps the
// scheme word and the start of the token so that two tokens can be told apart.
struct CredentialHeader {
  const char* name;
  std::size_t visible;
};
constexpr CredentialHeader kCredentialHeaders[] = {
    {"Authorization", kVisibleAuthorizationCharacters},
    {"X-Session", kVisibleCredentialCharacters},
    {"Signature", kVisibleCredentialCharacters},
};

void CoverCredentialHeaders(std::string& text) {
  for (const auto& header : kCredentialHeaders) CoverHttpHeaderData(text, header.name, header.visible);
}

// A body is dumped only when its message names a content type: as its size when it carries
// secrets or binary data, otherwise as its text.
void DumpBody(const ContextLogger& trafficLogger, const HttpMessage& message, bool sensitive) {
  const auto type = message.GetHeaders().find("Content-Type");
  if (type == message.GetHeaders().end()) return;
  const auto size = static_cast<unsigned long long>(message.GetContentStream()->GetSize());
  if (sensitive) {
    trafficLogger.Raw(String::Format("(%llu bytes of sensitive data)", size));
  } else if (type->second == kOctetStream) {
    trafficLogger.Raw(String::Format("(%llu bytes of binary data)", size));
  } else {
    trafficLogger.Raw(message.GetContent());
  }
}

}  // namespace

void CoverHttpHeaderData(std::string& text, const std::string& name, std::size_t visible) {
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) lineEnd = text.size();
    const bool matches = lineEnd - lineStart > name.size() && text[lineStart + name.size()] == ':' &&
                         ::strncasecmp(text.c_str() + lineStart, name.c_str(), name.size()) == 0;
    if (matches) {
      std::size_t valueStart = lineStart + name.size() + 1;
      while (valueStart < lineEnd && text[valueStart] == ' ') ++valueStart;
      const std::string masked = String::CoverSensitiveData(text.substr(valueStart, lineEnd - valueStart), visible);
      text.replace(valueStart, lineEnd - valueStart, masked);
      lineEnd = valueStart + masked.size();
    }
    lineStart = text.find('\n', lineEnd);
    if (lineStart == std::string::npos) break;
    ++lineStart;
  }
}

void CoverUriInHttpRequestLine(std::string& text, std::size_t visible) {
  std::size_t lineEnd = text.find_first_of("\r\n");
  if (lineEnd == std::string::npos) lineEnd = text.size();
  const std::size_t firstSpace = text.find(' ');
  if (firstSpace == std::string::npos || firstSpace >= lineEnd) return;
  const std::size_t lastSpace = text.rfind(' ', lineEnd - 1);
  if (lastSpace < firstSpace + 2) return;
  const std::string target = text.substr(firstSpace + 1, lastSpace - firstSpace - 1);
  text.replace(firstSpace + 1, target.size(), String::CoverSensitiveData(target, visible));
}

// Credentials never reach the dump: "Authorization", "X-Session" and "Signature" are masked in
// both directions, the target of a request with secrets in its query is masked, and the bodies
// of requests and responses that carry secrets show only their size.
template <typename Stats>
void AbstractRequestContext<Stats>::DumpTrafficData(const ContextLogger& trafficLogger) const {
  if (!trafficLogger.ShouldLog(LogLevel::DEBUG)) return;
  const auto requestId = request_.GetParams().find(REQUEST_ID_PARAMETER);
  trafficLogger.Raw(String::Format("[%s: %s]", REQUEST_ID_PARAMETER,
                                   requestId == request_.GetParams().end() ? "" : requestId->second.c_str()));

  std::string outgoing = outgoingHeaders_;
  CoverCredentialHeaders(outgoing);
  if (request_.IsSensitiveDataInParams()) CoverUriInHttpRequestLine(outgoing, kVisibleTargetCharacters);
  trafficLogger.Raw(outgoing);

  DumpBody(trafficLogger, request_, request_.IsSensitiveDataInParams());

  std::string incoming = incomingHeaders_;
  CoverCredentialHeaders(incoming);
  trafficLogger.Raw(incoming);

  DumpBody(trafficLogger, response_, request_.IsSensitiveDataInResponse());
}

template void AbstractRequestContext<RequestStats>::DumpTrafficData(const ContextLogger&) const;

}  // namespace zarn
