#pragma once
// What every backend client of the peer library shares: the game's client credentials, the
// processing loop, the logger root, the endpoints, the HTTP clients (the threaded one and the
// authenticated one built over it), the connectivity mode of lobby connections and, per mode
// used so far, the key pair that secures them.
//
//   CommonContext context(clientId, clientSecret, &dataProcessors, std::nullopt);
//   context.Initialize(loggerRoot, configuration.GetHttpClientConfiguration(),
//                      configuration.GetApplicationInfo(), random);
//   context.Configure(configuration.GetEndpointProvider());
//   context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
//   send(context.GetSecurityKeyProvider().GetPublicKey());
//
// A mode's key pair is made on its first use and kept for the context's life; a failed
// generation leaves no key pair behind, so the next use tries again. Asking for the mode or the
// key pair while no mode is set throws zarn_1_92_2::InvalidStateError. The context belongs to
// the peer library's internal thread.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tavrel_common/security_provider.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/network/http_client.h"

namespace zarn {
class Random;
}  // namespace zarn

namespace tavrel::common_1_92_2 {

class CommonContext {
public:
  CommonContext() = default;
  // `dataProcessorManager` must outlive the context; `certificateFolder` is the TLS
  // certificate-authority folder of every request, none for the system's.
  CommonContext(std::string clientId, std::string clientSecret,
                zarn_1_92_2::IDataProcessorManager* dataProcessorManager, std::optional<std::string> certificateFolder);
  virtual ~CommonContext();

  // Creates the threaded HTTP client unless the configuration asks for no threads.
  virtual void Initialize(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                          const zarn_1_92_2::HttpClientConfiguration& httpClientConfiguration,
                          std::shared_ptr<zarn_1_92_2::ApplicationInfo> applicationInfo,
                          std::shared_ptr<zarn::Random> random);
  virtual void Configure(std::shared_ptr<IEndpointProvider> endpointProvider);

  void SetLoggerRoot(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot) { loggerRoot_ = std::move(loggerRoot); }
  void SetRawHttpClient(std::shared_ptr<zarn_1_92_2::IHttpClient> client) { rawHttpClient_ = std::move(client); }
  void SetEndpointProvider(std::shared_ptr<IEndpointProvider> provider) { endpointProvider_ = std::move(provider); }
  void SetHttpClient(std::shared_ptr<zarn_1_92_2::IHttpClient> client) { httpClient_ = std::move(client); }
  // Drops the authenticated client; the raw one stays.
  void ClearHttpClient() { httpClient_.reset(); }

  const std::string& GetClientID() const { return clientId_; }
  // A credential: never logged.
  const std::string& GetClientSecret() const { return clientSecret_; }
  const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& GetLoggerRoot() const { return loggerRoot_; }
  std::shared_ptr<IEndpointProvider> GetEndpointProvider() const { return endpointProvider_; }
  std::shared_ptr<zarn_1_92_2::IHttpClient> GetHttpClient() const { return httpClient_; }
  std::shared_ptr<zarn_1_92_2::IHttpClient> GetRawHttpClient() const { return rawHttpClient_; }

  bool HasConnectivityMode() const { return connectivityMode_.has_value(); }
  ConnectivityMode GetConnectivityMode() const;
  // Sets the mode and makes its key pair on first use; key generation's RuntimeError leaves
  // the mode set.
  void SetConnectivityModeAndConfigureSecurity(ConnectivityMode mode);
  // Key pairs stay.
  void ClearConnectivityMode() { connectivityMode_.reset(); }
  const SecurityKeyProvider& GetSecurityKeyProvider() const;

protected:
  // The factory's provider of `mode`, owned by the caller.
  virtual std::unique_ptr<SecurityProviderInterface> CreateSecurityProvider(ConnectivityMode mode) const;

private:
  using KeyProviders = std::vector<std::pair<ConnectivityMode, SecurityKeyProvider>>;

  KeyProviders::const_iterator FindKeyProvider(ConnectivityMode mode) const;

  std::string clientId_;
  std::string clientSecret_;
  zarn_1_92_2::IDataProcessorManager* dataProcessorManager_ = nullptr;
  std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot_;
  std::shared_ptr<IEndpointProvider> endpointProvider_;
  std::shared_ptr<zarn_1_92_2::IHttpClient> rawHttpClient_;
  std::shared_ptr<zarn_1_92_2::IHttpClient> httpClient_;
  std::optional<ConnectivityMode> connectivityMode_;
  // Sorted by mode.
  KeyProviders keyProviders_;
  std::optional<std::string> certificateFolder_;
};

}  // namespace tavrel::common_1_92_2
