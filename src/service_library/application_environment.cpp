#include "service_library/application_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

std::string dataHome() {
  const std::string value = environmentValue("XDG_DATA_HOME");
  if (!value.empty()) {
    return withoutTrailingSlash(value);
  }
  return ApplicationEnvironment::homePath() + "/.local/share";
}

std::string sharedRoot() {
  const std::string value = environmentValue("TAVREL_SHARED_DIR");
  if (!value.empty()) {
    return withoutTrailingSlash(value);
  }
  return dataHome() + "/tavrel-shared";
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string ApplicationEnvironment::sharedSupportPath() { return sharedRoot(); }

std::string ApplicationEnvironment::GetZarnSupportRootPath() { return sharedRoot() + "/ZARN.com"; }

std::string ApplicationEnvironment::GetZarnSupportUserRootPath() { return dataHome() + "/ZARN.com"; }

std::string ApplicationEnvironment::GetApplicationSupportRootPath() { return GetZarnSupportRootPath() + "/Tavrel"; }

std::string ApplicationEnvironment::GetApplicationSupportUserRootPath() {
  return GetZarnSupportUserRootPath() + "/Tavrel";
}

std::string ApplicationEnvironment::GetWebcachePath() { return GetApplicationSupportRootPath() + "/WebCache"; }

std::string ApplicationEnvironment::GetIconCachePath() { return GetApplicationSupportRootPath() + "/IconsCache"; }

std::string ApplicationEnvironment::GetCrashDumpPath() { return GetApplicationSupportRootPath() + "/CrashDumps"; }

std::string ApplicationEnvironment::GetLogsPath() { return GetApplicationSupportRootPath() + "/Logs"; }

std::string ApplicationEnvironment::GetRedistributablePackagePath() {
  return GetApplicationSupportRootPath() + "/redists";
}

std::string ApplicationEnvironment::GetGlobalRedistributablePackagePath() { return GetRedistributablePackagePath(); }

std::string ApplicationEnvironment::GetGlobalSupportPackagePath() { return GetApplicationSupportRootPath(); }

std::string ApplicationEnvironment::GetUserDataRootPath() { return documentsPath() + "/ZARN Tavrel"; }

std::string ApplicationEnvironment::appDataLocal() { return dataHome(); }

std::string ApplicationEnvironment::GetExecutableDirectoryPath() { return folderOf(GetExecutablePath()); }

std::string ApplicationEnvironment::GetExecutablePath() {
  std::array<char, 1024> buffer{};
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
    return {};
  }
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ApplicationEnvironment::GetResourceDirectoryPath() { return GetExecutableDirectoryPath() + "/Resources"; }

std::string ApplicationEnvironment::GetPrivateRuntimePath() {
  const std::string runtime = environmentValue("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    return withoutTrailingSlash(runtime);
  }
  return "/tmp/Tavrel-" + std::to_string(::getuid());
}

std::string ApplicationEnvironment::homePath() {
  const std::string home = environmentValue("HOME");
  if (!home.empty()) {
    return withoutTrailingSlash(home);
  }
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

std::string ApplicationEnvironment::documentsPath() { return homePath() + "/Documents"; }

std::string ApplicationEnvironment::libraryAppSupportPath() { return dataHome(); }

std::string ApplicationEnvironment::gamesPath() {
  throw std::logic_error("The games directory path look-up is not supported on this platform.");
}

std::string ApplicationEnvironment::appDataRoaming() {
  throw std::logic_error("The application data roaming directory path look-up is not supported on this platform.");
}

std::string ApplicationEnvironment::appDataLocalLow() {
  throw std::logic_error("The application data local low directory path look-up is not supported on this platform.");
}
