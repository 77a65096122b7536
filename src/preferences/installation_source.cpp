#include "preferences/installation_source.h"

namespace tavrel::preferences {

const InstallationSource zarnSource{"zarn"};
const InstallationSource amazonLunaSource{"amazonLuna"};
const InstallationSource epicGamesStoreSource{"epicGamesStore"};
const InstallationSource nvidiaGeForceNowSource{"nvidiaGeForceNow"};
const InstallationSource microsoftStoreSource{"microsoftStore"};
const InstallationSource xKomSource{"xKom"};

std::string settingValueText(const InstallationSource& source) { return source.str(); }

}  // namespace tavrel::preferences
