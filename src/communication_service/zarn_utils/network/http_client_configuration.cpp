#include "communication_service/zarn_utils/network/http_client_configuration.h"

#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/platform/platform_info.h"
#include "communication_service/zarn_utils/string.h"
#include "platform/reachability/reachability.h"

namespace zarn {

namespace {

bool ParseDuration(const std::string& text, TimeInterval& interval) { return TimeInterval::Parse(text, interval); }

}  // namespace

bool HttpClientConfiguration::ReadFromConfig(const ConfigReader& reader) {
  return reader.Get("threadCount", threadCount_, false) && reader.Get("timeout", timeout_, false) &&
         reader.Get("retryTimeoutFactor", retryTimeoutFactor_, false);
}

bool HttpClientConfiguration::ReadFromJson(JsonObject& json, const IContextLogger& logger, bool lenient) {
  std::optional<JsonObject> settings;
  if (!json.Get("http_client", settings, false)) {
    logger.Warning("%s", json.GetErrorMessage().c_str());
    return lenient;
  }
  if (!settings) return true;
  if (settings->GetLength() == 0) {
    logger.Warning("'http_client' object was provided, yet it's empty");
    return lenient;
  }
  bool succeeded = true;
  const auto readFailed = [&]() {
    logger.Warning("%s", settings->GetErrorMessage().c_str());
    succeeded = false;
    return !lenient;
  };
  if (!settings->Get("thread_count", threadCount_, false) && readFailed()) return false;
  if (!settings->Get("timeout", timeout_, ParseDuration, false) && readFailed()) return false;
  if (!settings->Get("retry_timeout_factor", retryTimeoutFactor_, false) && readFailed()) return false;
  return succeeded || lenient;
}

std::string HttpClientConfiguration::ToString() const {
  return String::Format("(threadCount=%u, timeout=%llu ms, retryTimeoutFactor=%f)", threadCount_,
                        static_cast<unsigned long long>(timeout_.GetMicroseconds() /
                                                        TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_MILLISECOND),
                        static_cast<double>(retryTimeoutFactor_));
}

UserAgent::UserAgent(const ApplicationInfo& applicationInfo)
    : text_(applicationInfo.GetName() + "/" + applicationInfo.GetVersion() + " (" +
            PlatformInfo::GetInstance().ToString() + ")") {
  if (!applicationInfo.GetExtensions().empty()) text_ += " " + String::Join(applicationInfo.GetExtensions(), " ");
}

bool NetworkStateManager::IsNetworkInterfaceAvailable() {
  return tavrel::platform::reachability::isDefaultRouteReachable();
}

void RemoteTimeHttpReader::ReadRemoteTime(const HttpResponse& response) {
  if (!listener_) return;
  const HttpHeaders& headers = response.GetHeaders();
  auto date = headers.find("X-Date");
  if (date == headers.end()) date = headers.find("Date");
  if (date == headers.end()) {
    listener_->OnRemoteTimeReadFailure(IRemoteTimeListener::NO_DATE_HEADER);
    return;
  }
  Time serverTime;
  if (Time::ParseRFC5322String(date->second, serverTime)) {
    listener_->OnRemoteTimeRead(serverTime);
  } else {
    listener_->OnRemoteTimeReadFailure(IRemoteTimeListener::UNREADABLE_DATE);
  }
}

}  // namespace zarn
