#pragma once
// Which program is talking, for user agents and web-socket handshakes: a name, a version and
// extensions ("name/version" pairs). The communication service's type: name and version are
// read together from INI ("name", "version"; both or neither) or each from JSON.
//
//   auto info = std::make_shared<zarn_1_92_2::ApplicationInfo>("TavrelPeer", "1.92.2",
//       std::vector<zarn_1_92_2::ApplicationInfo::Extension>{{"protocol", "2"}});
//   info->ReadFromJson(content, logger, true);

#include "communication_service/zarn_utils/application_info/application_info.h"

namespace zarn_1_92_2 {

using zarn::ApplicationInfo;

}  // namespace zarn_1_92_2
