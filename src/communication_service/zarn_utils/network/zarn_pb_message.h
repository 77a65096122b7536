#pragma once
// One message of the framed protobuf protocol: a header (sort, type and, for requests, the
// sequence number with the time-out and retry budget; for responses the answered number, the
// code, a description and a retry-after value) followed by the serialised body.
//
//   auto request = std::make_shared<zarn::ZarnPbRequestMessage>();
//   request->SetSort(1);
//   request->SetType(communication_service::GET_USER_STATS_REQUEST);
//   request->SetRetryMode(zarn::ZarnPbRequestHeader::NO_RETRY);
//   body.SerializeToString(&request->GetContent());
//
// Every retry doubles the request's time-out; -1 retries left counts as unlimited.

#include <cstdint>
#include <memory>
#include <string>

namespace zarn::protocols::pb {
enum Header_Code : int;
}

namespace zarn {

enum class ZarnPbResponseCode : std::int32_t {
  UNKNOWN_RESPONSE = 0,
  OK = 200,
  ACCEPTED = 202,
  BAD_REQUEST = 400,
  UNAUTHORIZED = 401,
  FORBIDDEN = 403,
  NOT_FOUND = 404,
  CONFLICT = 409,
  INTERNAL_ERROR = 500,
  NOT_IMPLEMENTED = 501,
  UNAVAILABLE = 503,
};

class ZarnPbHeader {
public:
  static const char* const ERROR_MESSAGE_HEADER_FIELD_NOT_PRESENT;

  virtual ~ZarnPbHeader() = default;
  // The request's sequence number; 0: the message has none.
  virtual std::uint32_t GetMessageID() const { return messageId_; }
  virtual void SetMessageID(std::uint32_t id) { messageId_ = id; }
  // "(sort=%u, type=%u, id=%u)".
  virtual std::string ToString() const;

  std::uint32_t GetSort() const { return sort_; }
  void SetSort(std::uint32_t sort) { sort_ = sort; }
  std::uint32_t GetType() const { return type_; }
  void SetType(std::uint32_t type) { type_ = type; }

private:
  std::uint32_t sort_ = 0;
  std::uint32_t type_ = 0;
  std::uint32_t messageId_ = 0;
};

class ZarnPbRequestHeader : public ZarnPbHeader {
public:
  // RETRY is the older name of LIMITED_RETRY.
  enum RetryMode { NO_RETRY = 0, LIMITED_RETRY = 1, RETRY = LIMITED_RETRY, UNLIMITED_RETRY = 2 };

  // "(sort=%u, type=%u, id=%u, timeout=%u, retriesLeft=%u)".
  std::string ToString() const override;

  void SetRetryMode(RetryMode mode);
  // False, with nothing changed, once no retry is left; otherwise doubles the time-out (unless
  // that would overflow) and uses one retry.
  bool UseRetry();
  std::int32_t GetRetriesLeft() const { return retriesLeft_; }
  // Seconds.
  std::uint32_t GetTimeout() const { return timeout_; }
  void SetTimeout(std::uint32_t seconds) { timeout_ = seconds; }

private:
  std::int32_t retriesLeft_ = 3;
  std::uint32_t timeout_ = 3;
};

class ZarnPbResponseHeader : public ZarnPbHeader {
public:
  // "(sort=%u, type=%u, requestId=%u, code=%u)" with ", retryAfter=%u" before ")" when present.
  std::string ToString() const override;

  std::uint32_t GetReferenceMessageID() const { return referenceMessageId_; }
  void SetReferenceMessageID(std::uint32_t id) { referenceMessageId_ = id; }
  ZarnPbResponseCode GetCode() const { return code_; }
  void SetCode(ZarnPbResponseCode code) { code_ = code; }
  // The code as the generated header's enumeration; the numbers are the same.
  protocols::pb::Header_Code GetCodeAsPb() const { return static_cast<protocols::pb::Header_Code>(code_); }
  void SetCodeFromPb(protocols::pb::Header_Code code) { code_ = static_cast<ZarnPbResponseCode>(code); }
  bool HasDescription() const { return !description_.empty(); }
  const std::string& GetDescription() const { return description_; }
  void SetDescription(const std::string& description) { description_ = description; }
  bool HasRetryAfter() const { return hasRetryAfter_; }
  // Throws InvalidStateError "Header field not present" when there is none.
  std::uint32_t GetRetryAfter() const;
  void SetRetryAfter(std::uint32_t seconds);
  void ClearRetryAfter() { hasRetryAfter_ = false; }

  bool IsSuccess() const;
  bool IsClientError() const;
  bool IsServerError() const;

private:
  std::uint32_t referenceMessageId_ = 0;
  ZarnPbResponseCode code_ = ZarnPbResponseCode::UNKNOWN_RESPONSE;
  std::string description_;
  bool hasRetryAfter_ = false;
  std::uint32_t retryAfter_ = 0;
};

// The header followed by the content: one serialised body message.
template <typename Header>
class BasicZarnPbMessage : public Header {
public:
  const std::string& GetContent() const { return content_; }
  std::string& GetContent() { return content_; }
  void SetContent(std::string content) { content_ = std::move(content); }

private:
  std::string content_;
};

using ZarnPbMessage = BasicZarnPbMessage<ZarnPbHeader>;
using ZarnPbRequestMessage = BasicZarnPbMessage<ZarnPbRequestHeader>;
using ZarnPbResponseMessage = BasicZarnPbMessage<ZarnPbResponseHeader>;

}  // namespace zarn
