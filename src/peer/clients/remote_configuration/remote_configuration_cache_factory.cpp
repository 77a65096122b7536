#include "peer/clients/remote_configuration/remote_configuration_cache_factory.h"

#include "peer/tavrel_peer_application.h"

namespace tavrel::peer {

std::shared_ptr<IRemoteConfigurationCache> RemoteConfigurationCacheFactory::Create(
    const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& loggerRoot, const TavrelPeerApplication& application) {
  const auto configuration = application.GetConfiguration();
  const zarn_1_92_2::Path folder = configuration->GetRemoteConfigCacheLocation();
  if (!zarn_1_92_2::Filesystem::CreateDirectory(folder, true)) {
    zarn_1_92_2::ContextLogger("RemoteConfigurationCacheFactory", loggerRoot)
        .Warning("Failed to create remote configuration cache folder; path=%s", folder.ToString().c_str());
  }
  const auto& settings = configuration->GetRemoteConfigurationCache();
  return std::make_shared<RemoteConfigurationCacheFile>(
      loggerRoot, folder, configuration->GetTokenExpander().ExpandTokens(settings.filenamePrefix),
      settings.expirationPeriod, &zarn_1_92_2::TimeProvider::GetInstance());
}

}  // namespace tavrel::peer
