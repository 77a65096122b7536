#include "peer/tavrel_common/common_context.h"

#include <algorithm>

#include "communication_service/zarn_utils/random.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/threading/thread_factory.h"

namespace tavrel::common_1_92_2 {

namespace {

constexpr auto kKeyProviderBefore = [](const auto& entry, ConnectivityMode mode) { return entry.first < mode; };

}  // namespace

CommonContext::CommonContext(std::string clientId, std::string clientSecret,
                             zarn_1_92_2::IDataProcessorManager* dataProcessorManager,
                             std::optional<std::string> certificateFolder)
    : clientId_(std::move(clientId)),
      clientSecret_(std::move(clientSecret)),
      dataProcessorManager_(dataProcessorManager),
      certificateFolder_(std::move(certificateFolder)) {}

CommonContext::~CommonContext() = default;

void CommonContext::Initialize(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                               const zarn_1_92_2::HttpClientConfiguration& httpClientConfiguration,
                               std::shared_ptr<zarn_1_92_2::ApplicationInfo> applicationInfo,
                               std::shared_ptr<zarn::Random> random) {
  loggerRoot_ = std::move(loggerRoot);
  if (httpClientConfiguration.GetThreadCount() == 0) return;
  rawHttpClient_ = std::make_shared<zarn_1_92_2::ThreadedHttpClient>(
      zarn_1_92_2::internals::PeerThreadFactory(), loggerRoot_, dataProcessorManager_, *applicationInfo,
      httpClientConfiguration, std::move(random), certificateFolder_);
}

void CommonContext::Configure(std::shared_ptr<IEndpointProvider> endpointProvider) {
  endpointProvider_ = std::move(endpointProvider);
}

ConnectivityMode CommonContext::GetConnectivityMode() const {
  if (!connectivityMode_) throw zarn_1_92_2::InvalidStateError("No connectivity mode is set");
  return *connectivityMode_;
}

CommonContext::KeyProviders::const_iterator CommonContext::FindKeyProvider(ConnectivityMode mode) const {
  const auto found = std::lower_bound(keyProviders_.begin(), keyProviders_.end(), mode, kKeyProviderBefore);
  return found != keyProviders_.end() && found->first == mode ? found : keyProviders_.end();
}

void CommonContext::SetConnectivityModeAndConfigureSecurity(ConnectivityMode mode) {
  connectivityMode_ = mode;
  if (FindKeyProvider(mode) != keyProviders_.end()) return;
  const std::unique_ptr<SecurityProviderInterface> provider = CreateSecurityProvider(mode);
  SecurityKeyProvider keys;
  keys.Initialize(provider.get());
  // Generated before it is stored: a failed generation leaves nothing behind, so the next use tries again.
  keyProviders_.emplace(std::lower_bound(keyProviders_.begin(), keyProviders_.end(), mode, kKeyProviderBefore), mode,
                        std::move(keys));
}

const SecurityKeyProvider& CommonContext::GetSecurityKeyProvider() const {
  if (!connectivityMode_) throw zarn_1_92_2::InvalidStateError("No connectivity mode is set");
  const auto found = FindKeyProvider(*connectivityMode_);
  if (found == keyProviders_.end()) {
    throw zarn_1_92_2::InvalidStateError("No security keys for the connectivity mode %d",
                                         static_cast<int>(*connectivityMode_));
  }
  return found->second;
}

std::unique_ptr<SecurityProviderInterface> CommonContext::CreateSecurityProvider(ConnectivityMode mode) const {
  return std::unique_ptr<SecurityProviderInterface>(SecurityProviderFactory::CreateSecurityProvider(mode));
}

}  // namespace tavrel::common_1_92_2
