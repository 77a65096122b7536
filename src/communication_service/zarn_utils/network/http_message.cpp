#include "communication_service/zarn_utils/network/http_message.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace zarn {

namespace {

bool SameContent(IStringStream& first, IStringStream& second) {
  first.SeekFront();
  second.SeekFront();
  const bool same = StreamUtils::AreEqual(first, second);
  first.SeekFront();
  second.SeekFront();
  return same;
}

bool IsHeaderTokenCharacter(unsigned char character) {
  static constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
  return std::isalnum(character) != 0 || kTokenSymbols.find(static_cast<char>(character)) != std::string_view::npos;
}

}  // namespace

bool HttpMessage::IsSendableHeader(const std::string& name, const std::string& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(),
                                   [](char c) { return IsHeaderTokenCharacter(static_cast<unsigned char>(c)); })) {
    return false;
  }
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

HttpMessage::HttpMessage(std::shared_ptr<IStringStream> content)
    : content_(content ? std::move(content) : std::make_shared<StringStream>()) {}

HttpMessage::~HttpMessage() = default;

std::string HttpMessage::GetContent() const { return content_->ToString(); }

void HttpMessage::SetContent(const std::string& content) { content_->Write(content.data(), content.size()); }

bool HttpMessage::operator==(const HttpMessage& other) const {
  return version_ == other.version_ && headers_.size() == other.headers_.size() &&
         std::equal(headers_.begin(), headers_.end(), other.headers_.begin()) &&
         (content_ == other.content_ || SameContent(*content_, *other.content_));
}

void HttpRequest::SetResource(const ResourceStringBuilder& resource) {
  url_.SetResource(resource.Build());
  resourceRefused_ = !resource.IsValid();
}

std::string HttpRequest::FindSendingProblem() const {
  if (resourceRefused_) return "a part of the resource would change the path";
  const std::string& resource = GetResource();
  for (std::size_t start = 0; start < resource.size();) {
    std::size_t end = resource.find('/', start);
    if (end == std::string::npos) end = resource.size();
    const std::string_view segment(resource.data() + start, end - start);
    if (segment == "." || segment == "..") return "the resource has a dot segment";
    start = end + 1;
  }
  for (const auto& [name, value] : GetHeaders()) {
    if (!IsSendableHeader(name, value)) return "a header cannot be sent as written";
  }
  return {};
}

HttpRequest::HttpRequest(std::shared_ptr<IStringStream> content)
    : HttpMessage(std::move(content)), controller_(std::make_shared<RequestController>()) {}

Url HttpRequest::GetLoggingSafeUrl() const {
  Url url = url_;
  if (sensitiveDataInParams_) url.GetQueryParameters().clear();
  return url;
}

void HttpRequest::SetRetryMode(RetryMode mode) { retriesLeft_ = mode == RetryMode::RESEND_ONCE ? 1 : 0; }

bool HttpRequest::UseRetry() {
  if (retriesLeft_ <= 0) return false;
  --retriesLeft_;
  return true;
}

void HttpRequest::SetLowTransferSpeedLimit(const LowTrasnferSpeedLimit& limit) {
  lowTransferSpeedLimit_ = limit;
  hasLowTransferSpeedLimit_ = true;
}

bool HttpRequest::operator==(const HttpRequest& other) const {
  return HttpMessage::operator==(other) && method_ == other.method_ && url_ == other.url_ &&
         retriesLeft_ == other.retriesLeft_ && downloadSpeedLimit_ == other.downloadSpeedLimit_ &&
         authenticationRequired_ == other.authenticationRequired_ && priority_ == other.priority_;
}

bool HttpResponse::operator==(const HttpResponse& other) const {
  return HttpMessage::operator==(other) && code_ == other.code_;
}

std::shared_ptr<IStringStream> StringStreamFactory::Create() { return std::make_shared<StringStream>(); }

}  // namespace zarn
