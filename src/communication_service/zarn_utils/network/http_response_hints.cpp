#include "communication_service/zarn_utils/network/http_response_hints.h"

#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

namespace {

constexpr std::size_t kVisibleRawContentCharacters = 4;

}  // namespace

ErrorResponse::ErrorResponse(const HttpResponse& response) : rawContent_(response.GetContent()) {
  JsonObject body;
  if (!JsonObject::Parse(rawContent_, body)) {
    parseError_ = body.GetErrorMessage();
    return;
  }
  std::string text;
  if (body.Get("error", text, false)) errorName_ = text;
  text.clear();
  if (body.Get("error_description", text, false)) errorDescription_ = text;
}

std::string ErrorResponse::GetErrorName() const { return errorName_.empty() ? "(error name missing)" : errorName_; }

std::string ErrorResponse::GetErrorDescription() const {
  return errorDescription_.empty() ? "(error description missing)" : errorDescription_;
}

std::string ErrorResponse::ToString() const {
  if (!parseError_.empty()) {
    return String::Format("Invalid error response: %s, raw=%s", parseError_.c_str(),
                          String::CoverSensitiveData(rawContent_, kVisibleRawContentCharacters).c_str());
  }
  return String::Format("%s: %s", GetErrorName().c_str(), GetErrorDescription().c_str());
}

RetryHint::RetryHint(const HttpResponse& response, const ITimeProvider& timeProvider) {
  const HttpResponseCode code = response.GetResponseCode();
  retry = code == 0 || response.IsRedirection() || response.IsServerError();
  if (!retry || code == 0) return;
  const auto header = response.GetHeaders().find("Retry-After");
  if (header == response.GetHeaders().end()) return;
  Time date;
  if (Time::ParseRFC5322String(header->second, date)) {
    time = date;
    return;
  }
  std::uint32_t seconds = 0;
  const std::string& value = header->second;
  if (!value.empty() && value[0] != '-' && String::Parse(value, seconds)) {
    time = Time(timeProvider.GetTime().GetMicroseconds() +
                static_cast<std::uint64_t>(seconds) * TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
  }
}

}  // namespace zarn
