#pragma once
// Where the system keeps its files: the shared support folder that all users of the machine
// share, the per-user support folder, the folders below them and the running program's paths.
//
// Locations come from the environment on every call (TAVREL_SHARED_DIR, XDG_DATA_HOME, HOME),
// so they follow changes made while the process runs. Nothing here creates a folder.
//
//   const std::string logFile = ApplicationEnvironment::GetLogsPath() + "/Client.log";

#include <string>

class ApplicationEnvironment {
public:
  // The support folder that all users share: $TAVREL_SHARED_DIR (default $XDG_DATA_HOME/tavrel-shared).
  static std::string sharedSupportPath();
  // The shared "ZARN.com" folder: $TAVREL_SHARED_DIR (default $XDG_DATA_HOME/tavrel-shared) + "/ZARN.com".
  static std::string GetZarnSupportRootPath();
  // The user's "ZARN.com" folder: $XDG_DATA_HOME (default ~/.local/share) + "/ZARN.com".
  static std::string GetZarnSupportUserRootPath();
  // The shared support folder of the client: GetZarnSupportRootPath() + "/Tavrel".
  static std::string GetApplicationSupportRootPath();
  static std::string GetApplicationSupportUserRootPath();
  static std::string GetWebcachePath();
  static std::string GetIconCachePath();
  static std::string GetCrashDumpPath();
  static std::string GetLogsPath();
  static std::string GetRedistributablePackagePath();
  static std::string GetGlobalRedistributablePackagePath();
  static std::string GetGlobalSupportPackagePath();
  // "~/Documents/ZARN Tavrel".
  static std::string GetUserDataRootPath();
  static std::string appDataLocal();

  // The folder of the running executable.
  static std::string GetExecutableDirectoryPath();
  // Empty when the path cannot be read or is longer than 1023 bytes.
  static std::string GetExecutablePath();
  // The "Resources" folder next to the running executable.
  static std::string GetResourceDirectoryPath();

  static std::string homePath();
  // A folder of this user's alone for sockets and pipes: $XDG_RUNTIME_DIR, else
  // "/tmp/Tavrel-<uid>" (whoever uses it checks that it is private).
  static std::string GetPrivateRuntimePath();
  static std::string documentsPath();
  static std::string libraryAppSupportPath();

  // Not available on this platform: each throws std::logic_error.
  static std::string gamesPath();
  static std::string appDataRoaming();
  static std::string appDataLocalLow();
};

namespace tavrel::service_library {
using ::ApplicationEnvironment;
}
