#include "sql_fundamentals/client_storage_path.h"

#include "fundamentals/constants.h"

namespace tavrel::sql_fundamentals {

// The settings' default storage folder; the configured one replaces it once the settings object
// offers it to this layer.
std::string clientStoragePath() {
  return fundamentals::constants::defaultStoragePath();
}

}  // namespace tavrel::sql_fundamentals
