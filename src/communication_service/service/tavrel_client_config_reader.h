#pragma once
// Reads the desktop client's own settings files, which the service follows: the per-user
// "ZARN.com/Tavrel/Configuration/config.json" below the user's application-support folder
// (feature switches, language) and the shared "ZARN.com/Tavrel/config.json" below the folder
// all users share (installation source).
//
//   bool achievements = TavrelClientConfigReader::GetFeatureAchievements(configuration.GetLocalAppDataPath());
//
// A missing or broken file, key or value of another type gives the default; nothing throws.

#include <string>

namespace zarn {
class Path;
}

namespace tavrel::communication_service {

class TavrelClientConfigReader {
public:
  static bool GetFeatureAchievements(const zarn::Path& localAppDataPath);         // default true
  static bool GetFeatureCloudSaves(const zarn::Path& localAppDataPath);           // default true
  static bool GetFeatureOverlay(const zarn::Path& localAppDataPath);              // default true
  static std::string GetLanguage(const zarn::Path& localAppDataPath);             // default "en-US"
  static std::string GetInstallationSource(const zarn::Path& commonAppDataPath);  // default "zarn"
};

}  // namespace tavrel::communication_service
