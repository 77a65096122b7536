#pragma once
// Makes the remote-configuration cache of the current configuration: the cache file in the
// game's cache folder (created first), with the configured file name prefix (its special tokens
// expanded), expiration period and the process-wide clock.
//
//   std::shared_ptr<tavrel::peer::IRemoteConfigurationCache> cache =
//       tavrel::peer::RemoteConfigurationCacheFactory::Create(loggerRoot, application);

#include <memory>

#include "peer/remote_configuration_cache_file.h"

namespace tavrel::peer {

class TavrelPeerApplication;

class RemoteConfigurationCacheFactory {
public:
  // A folder that cannot be created is logged; writing the cache then fails.
  static std::shared_ptr<IRemoteConfigurationCache> Create(const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& loggerRoot,
                                                           const TavrelPeerApplication& application);
};

}  // namespace tavrel::peer
