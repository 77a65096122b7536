#pragma once
// Reading and clearing the settings files that the preferences tests write.
//
//   auto user = parseJsonFile(constants::userConfigurationFilePath());
//   removeWithCopies({constants::userConfigurationFilePath()});

#include "file_system/corrupt_copies.h"
#include "fundamentals/constants.h"
#include "tests/support/temporary_root.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace tavrel::preferences::test_helpers {

// The file's JSON object; the parser throws when there is none.
inline Poco::JSON::Object::Ptr parseJsonFile(const std::string& path) {
  Poco::JSON::Parser parser;
  return parser.parse(test_support::readTextFile(path)).extract<Poco::JSON::Object::Ptr>();
}

// Removes each file with the copies kept aside as corrupt and its lock file.
inline void removeWithCopies(std::initializer_list<std::string> files) {
  for (const auto& file : files) {
    for (const char* suffix : {"", ".corrupt", ".lock"}) std::filesystem::remove(file + suffix);
    for (int number = 1; number < file_system::keptCorruptCopies; ++number) {
      std::filesystem::remove(file + ".corrupt." + std::to_string(number));
    }
  }
}

// Removes the user, global and environment settings files with their copies, and the login items.
inline void removeSettingsFiles() {
  namespace constants = fundamentals::constants;
  removeWithCopies({constants::userConfigurationFilePath(), constants::globalConfigurationFilePath(),
                    constants::environmentFilePath()});
  std::filesystem::remove_all(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "autostart");
}

}  // namespace tavrel::preferences::test_helpers
