#pragma once
// The backend environment of the process and two switches, read once per process from
// "environment.json" in the shared support folder. Without the file: production, self-update on,
// soft assertions off.
//
//   if (!EnvironmentSettings::IsProduction()) {
//     host = fmt::format("{}.api.example", EnvironmentSettings::GetEnvironmentName());
//   }

#include <cstdint>
#include <string>

namespace tavrel::service_library {

class EnvironmentSettings {
public:
  enum class EnvironmentType : std::int32_t {
    Test = 0,
    Development = 1,
    Preproduction = 2,
    Production = 3,
  };

  static bool IsProduction();
  static EnvironmentType GetEnvironment();
  // "test", "dev", "preprod" or "prod".
  static std::string GetEnvironmentName();
  static bool IsSelfUpdateEnabled();
  static bool hasSoftAssertions();
  static void enableSoftAssertions();
  static void disableSoftAssertions();

private:
  static void Initialize();
  static void ensureInitialized();
};

namespace internals {
// Forgets what was read so that the next accessor reads "environment.json" again (tests only).
void resetEnvironmentSettings();
}  // namespace internals

}  // namespace tavrel::service_library
