#include "communication_service/tavrel_common/remote_configuration.h"

#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::common {

namespace {

constexpr const char* kDefaultCachePrefix = "remote_config_cache";

// The version without its last part: "2.0.16.137" is asked for as "2.0.16".
std::string ComponentVersion(const std::string& version) {
  const std::size_t dot = version.rfind('.');
  return dot == std::string::npos ? version : version.substr(0, dot);
}

}  // namespace

bool CacheableConfiguration::ReadFromJson(zarn::JsonObject& object, bool tolerant) {
  return ConfigurationBase::ReadFromJson(object, tolerant) && ReadRemoteConfigurationCacheFromJson(object, tolerant);
}

bool CacheableConfiguration::ReadRemoteConfigurationCacheFromJson(zarn::JsonObject& object, bool tolerant) {
  std::optional<zarn::JsonObject> settings;
  if (!object.Get("remote_configuration_cache", settings, false)) {
    logger_.Warning("%s", object.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!settings) {
    logger_.Trace("No remote_config_cache element found");
    return true;
  }
  RemoteConfigurationCache read = remoteConfigurationCache_;
  if (!ReadOptional(*settings, read.cacheExpirationPeriod, &zarn::TimeInterval::Parse, "cache_expiration_period",
                    tolerant) ||
      !ReadOptional(*settings, read.cacheMinimumRefreshPeriod, &zarn::TimeInterval::Parse,
                    "cache_minimum_refresh_period", tolerant)) {
    logger_.Trace("Problem with parsing cache_expiration_period or cache_minimum_refresh_period");
    return false;
  }
  if (!ReadOptional(*settings, read.cacheFilenamePrefix, "cache_filename_prefix", tolerant)) return false;
  remoteConfigurationCache_ = read;
  return true;
}

zarn::Path CacheableConfiguration::GetRemoteConfigCacheLocation() const {
  return GetLocalAppDataPath() / "ZARN.com" / "Tavrel" / "Applications" / GetClientID() / "RemoteConfigCache";
}

std::shared_ptr<RemoteConfigurationCacheFile> RemoteConfigurationCacheFactory::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const CacheableConfiguration& configuration) {
  const zarn::Path folder = configuration.GetRemoteConfigCacheLocation();
  zarn::Filesystem::CreateDirectory(folder, true);
  const auto& settings = configuration.GetRemoteConfigurationCache();
  std::string prefix = configuration.GetTokenExpander().ExpandTokens(settings.cacheFilenamePrefix);
  // The prefix can come from the remote configuration or its cache: it names a file in the
  // folder, never one elsewhere.
  if (prefix.find_first_of("/\\") != std::string::npos || prefix == "." || prefix == "..") {
    zarn::ContextLogger("RemoteConfigurationCacheFactory", loggerRoot)
        .Warning("Cache file name prefix refused: it would leave the cache folder");
    prefix = kDefaultCachePrefix;
  }
  return std::make_shared<RemoteConfigurationCacheFile>(
      std::move(loggerRoot), folder, prefix, settings.cacheExpirationPeriod, zarn::TimeProvider::GetInstance());
}

class RemoteConfigurationHttpClient::GetRemoteConfigurationListener : public zarn::IHttpClient::IResponseListener {
public:
  GetRemoteConfigurationListener(std::shared_ptr<zarn::ILoggerRoot> root,
                                 std::weak_ptr<RemoteConfigurationHttpClient> client,
                                 std::shared_ptr<IRemoteConfigurationGetRemoteConfigurationListener> listener)
      : logger_("RemoteConfigurationHttpClient::GetRemoteConfigurationListener", std::move(root)),
        client_(std::move(client)),
        listener_(std::move(listener)) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    auto client = client_.lock();
    if (!client) return;
    client->ReadRemoteTime(response);
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to retrieve remote configuration: invalid response code of %u",
                      response.GetResponseCode());
      return Fail();
    }
    if (!zarn::JsonObject::Parse(response.GetContent(), reply_)) {
      logger_.Warning("%s", reply_.GetErrorMessage().c_str());
      return Invalid();
    }
    zarn::JsonObject content;
    if (!reply_.Get("content", content, true)) {
      logger_.Warning("Retrieved configuration does not have \"content\" field or it is not an object");
      return Invalid();
    }
    std::optional<std::string> version;
    reply_.Get("version", version, false);
    logger_.Debug("Succeeded to retrieve remote configuration (version: %s)", version ? version->c_str() : "not set");
    if (listener_) listener_->OnGetRemoteConfigurationSuccess(reply_, std::nullopt);
  }

  void OnError(const zarn::HttpRequest&) override {
    if (client_.expired()) return;
    logger_.Error("Got an error on a retrieve remote configuration request");
    Fail();
  }

private:
  void Invalid() {
    logger_.Warning("Failed to retrieve remote configuration: invalid data");
    Fail();
  }
  void Fail() {
    if (listener_) listener_->OnGetRemoteConfigurationFailure(zarn::FailureReason::GENERAL_FAILURE);
  }

  zarn::ContextLogger logger_;
  std::weak_ptr<RemoteConfigurationHttpClient> client_;
  std::shared_ptr<IRemoteConfigurationGetRemoteConfigurationListener> listener_;
  zarn::JsonObject reply_;
};

std::shared_ptr<RemoteConfigurationHttpClient> RemoteConfigurationHttpClient::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::ApplicationInfo> applicationInfo,
    std::string clientId, std::shared_ptr<zarn::IHttpClient> httpClient, const zarn::ServiceEndpoint& endpoint) {
  return std::shared_ptr<RemoteConfigurationHttpClient>(new RemoteConfigurationHttpClient(
      std::move(loggerRoot), std::move(applicationInfo), std::move(clientId), std::move(httpClient), endpoint));
}

RemoteConfigurationHttpClient::RemoteConfigurationHttpClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                             std::shared_ptr<zarn::ApplicationInfo> applicationInfo,
                                                             std::string clientId,
                                                             std::shared_ptr<zarn::IHttpClient> httpClient,
                                                             const zarn::ServiceEndpoint& endpoint)
    : logger_("RemoteConfigurationHttpClient", std::move(loggerRoot)),
      applicationInfo_(std::move(applicationInfo)),
      clientId_(std::move(clientId)),
      httpClient_(std::move(httpClient)),
      endpoint_(endpoint) {}

void RemoteConfigurationHttpClient::GetRemoteConfiguration(
    RegionType region, EnvironmentType /*environment*/,
    std::shared_ptr<IRemoteConfigurationGetRemoteConfigurationListener> listener) {
  logger_.Debug("Performing a get remote configuration request");
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::GET);
  request.SetRetryMode(zarn::HttpRequest::RetryMode::NO_RESEND);
  request.SetResource(zarn::ResourceStringBuilder()
                          .AddPart("components")
                          .AddPart(applicationInfo_->GetName())
                          .AddPart("clients")
                          .AddPart(clientId_));
  request.GetHeaders().add("Accept", "application/json");
  std::string regionText;
  RegionTypeConverter::SerializeRegionType(region, regionText);
  request.GetParams().add("context_region", regionText);
  request.GetParams().add("component_version", ComponentVersion(applicationInfo_->GetVersion()));
  request.SetVersion(zarn::HttpVersion::HTTP_1_1);
  request.SetEndpoint(endpoint_);
  httpClient_->SendRequest(
      request, std::make_shared<GetRemoteConfigurationListener>(logger_.GetLoggerRoot(), weak_from_this(), listener),
      nullptr);
}

}  // namespace tavrel::common
