#include "communication_service/zarn_utils/network/zarn_pb_message.h"

#include <limits>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn {

const char* const ZarnPbHeader::ERROR_MESSAGE_HEADER_FIELD_NOT_PRESENT = "Header field not present";

std::string ZarnPbHeader::ToString() const {
  return String::Format("(sort=%u, type=%u, id=%u)", GetSort(), GetType(), GetMessageID());
}

std::string ZarnPbRequestHeader::ToString() const {
  return String::Format("(sort=%u, type=%u, id=%u, timeout=%u, retriesLeft=%u)", GetSort(), GetType(), GetMessageID(),
                        timeout_, static_cast<std::uint32_t>(retriesLeft_));
}

void ZarnPbRequestHeader::SetRetryMode(RetryMode mode) {
  switch (mode) {
    case LIMITED_RETRY:
      retriesLeft_ = 3;
      break;
    case UNLIMITED_RETRY:
      retriesLeft_ = -1;
      break;
    default:
      retriesLeft_ = 0;
      break;
  }
}

bool ZarnPbRequestHeader::UseRetry() {
  if (retriesLeft_ == 0) return false;
  const std::uint32_t doubled = timeout_ * 2U;
  if (doubled > timeout_) timeout_ = doubled;
  --retriesLeft_;
  return true;
}

std::string ZarnPbResponseHeader::ToString() const {
  const std::string retryAfter = hasRetryAfter_ ? String::Format(", retryAfter=%u", retryAfter_) : std::string();
  return String::Format("(sort=%u, type=%u, requestId=%u, code=%u%s)", GetSort(), GetType(), referenceMessageId_,
                        static_cast<std::uint32_t>(code_), retryAfter.c_str());
}

std::uint32_t ZarnPbResponseHeader::GetRetryAfter() const {
  if (!hasRetryAfter_) throw InvalidStateError("%s", ERROR_MESSAGE_HEADER_FIELD_NOT_PRESENT);
  return retryAfter_;
}

void ZarnPbResponseHeader::SetRetryAfter(std::uint32_t seconds) {
  hasRetryAfter_ = true;
  retryAfter_ = seconds;
}

bool ZarnPbResponseHeader::IsSuccess() const {
  const auto code = static_cast<std::int32_t>(code_);
  return code >= 200 && code <= 299;
}

bool ZarnPbResponseHeader::IsClientError() const {
  const auto code = static_cast<std::int32_t>(code_);
  return code >= 400 && code <= 499;
}

bool ZarnPbResponseHeader::IsServerError() const { return static_cast<std::int32_t>(code_) >= 500; }

}  // namespace zarn
