#pragma once
// JSON configuration files of the peer library, the communication service's reader: "content"
// holds the settings and "bases" names files whose content is merged under it, member by
// member (a file's own content wins, an earlier base over a later one, null removes an
// inherited member). A base chain that leads back to a file being read is refused.
//
//   zarn_1_92_2::JsonConfigReader reader(loggerRoot);
//   zarn_1_92_2::JsonObject config;
//   zarn_1_92_2::JsonObject content;
//   if (!reader.Read("TavrelPeer.json", config) || !config.Get("content", content, true)) { ... }

#include "communication_service/zarn_utils/configuration/json_config_reader.h"
#include "peer/zarn_utils/json/json_object.h"

namespace zarn_1_92_2 {

using zarn::JsonConfigReader;

}  // namespace zarn_1_92_2
