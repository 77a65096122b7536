#pragma once
// The middle layer of the peer library's configuration: the library's identity towards the
// backend ("ZARNTavrelSDK" with the multiplayer protocol extension), the descriptor of the local
// communication service (name, launch-agent property list, control file) and the local
// application data folder with the per-game folders below it.
//
//   tavrel::TavrelCommonConfiguration configuration("TavrelPeerConfiguration", loggerRoot, "1.114.12.0",
//                                                   clientId, clientSecret, environment, region);
//   configuration.ReadFromJson(content, false);   // "communication_service", "local_app_data_path"
//   zarn_1_92_2::Path cache = configuration.GetRemoteConfigCacheLocation();
//
// The default control file lies below the shared support folder and the default data folder
// is the user's application-support folder (both from the environment paths).

#include <memory>
#include <string>

#include "peer/tavrel_common/configuration_base.h"
#include "peer/zarn_utils/process/service_manager.h"

namespace tavrel {

class TavrelCommonConfiguration : public common_1_92_2::ConfigurationBase {
public:
  TavrelCommonConfiguration(const std::string& contextName, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                            const std::string& version, std::string clientId, std::string clientSecret,
                            common_1_92_2::EnvironmentType environment, common_1_92_2::RegionType region);

  const zarn_1_92_2::ServiceDescriptor& GetCommunicationServiceDescriptor() const { return serviceDescriptor_; }
  // <data>/ZARN.com/Tavrel/Applications/<client id>/Storage/Shared/Files
  zarn_1_92_2::Path GetStorageLocation() const;
  // <data>/ZARN.com/Tavrel/Applications/<client id>/RemoteConfigCache
  zarn_1_92_2::Path GetRemoteConfigCacheLocation() const;

  bool ReadFromConfig(const zarn_1_92_2::ConfigReader& reader);
  bool ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);
  bool ReadServiceDescriptorFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);

private:
  zarn_1_92_2::Path GetApplicationLocation() const;

  zarn_1_92_2::ServiceDescriptor serviceDescriptor_;
  zarn_1_92_2::Path localAppDataPath_;
};

}  // namespace tavrel
