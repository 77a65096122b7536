#include "fundamentals/constants.h"

#include <fmt/format.h>

namespace tavrel::fundamentals::constants {

namespace self_update {

std::string componentFilesFilename(std::string_view component, std::string_view channel, int generation) {
  return fmt::format("{}/{}/{}/files-osx.json", component, generation, channel);
}

}  // namespace self_update

}  // namespace tavrel::fundamentals::constants
