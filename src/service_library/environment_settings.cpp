#include "service_library/environment_settings.h"

#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <Poco/Path.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>

namespace tavrel::service_library {

namespace {

std::atomic<EnvironmentSettings::EnvironmentType> environment_{EnvironmentSettings::EnvironmentType::Production};
std::atomic<bool> isSelfUpdateEnabled_{true};
std::atomic<bool> hasSoftAssertions_{false};
// Stands for a once flag that tests can reset; set only after a reading that ended normally.
std::atomic<bool> invokedOnce_{false};
std::mutex initializationMutex;

bool isPresent(const Poco::JSON::Object& root, const std::string& key) { return root.has(key) && !root.isNull(key); }

}  // namespace

void EnvironmentSettings::Initialize() {
  const std::string path = Poco::Path(ApplicationEnvironment::GetApplicationSupportRootPath())
                               .append(Poco::Path("environment.json"))
                               .toString();
  if (!Poco::File(path).exists()) {
    return;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Logger::Error("Could not open storage file {} for parsing.", path);
    return;
  }
  try {
    std::stringstream contents;
    contents << file.rdbuf();
    Poco::JSON::Parser parser;
    const Poco::Dynamic::Var parsed = parser.parse(contents.str());
    const auto root = parsed.extract<Poco::JSON::Object::Ptr>();
    if (root.isNull()) {
      throw Poco::DataFormatException("The root of the environment file is not an object");
    }
    if (isPresent(*root, "environmentType")) {
      const std::string type = root->get("environmentType").convert<std::string>();
      if (type == "production" || type.empty()) {
        environment_ = EnvironmentType::Production;
      } else if (type == "preproduction") {
        environment_ = EnvironmentType::Preproduction;
      } else if (type == "development") {
        environment_ = EnvironmentType::Development;
      } else if (type == "test") {
        environment_ = EnvironmentType::Test;
      } else {
        Logger::Warning("Unknown environment type: {}. Using default instead (code: {}).", type,
                        static_cast<int>(environment_.load()));
      }
    }
    if (isPresent(*root, "updatesEnabled")) {
      isSelfUpdateEnabled_ = root->get("updatesEnabled").convert<bool>();
    }
    if (isPresent(*root, "softAssert")) {
      hasSoftAssertions_ = root->get("softAssert").convert<bool>();
    }
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Failed to initialise environment settings");
  }
}

void EnvironmentSettings::ensureInitialized() {
  if (invokedOnce_.load(std::memory_order_acquire)) {
    return;
  }
  const std::lock_guard lock(initializationMutex);
  if (!invokedOnce_.load(std::memory_order_relaxed)) {
    Initialize();
    invokedOnce_.store(true, std::memory_order_release);
  }
}

bool EnvironmentSettings::IsProduction() { return GetEnvironment() == EnvironmentType::Production; }

EnvironmentSettings::EnvironmentType EnvironmentSettings::GetEnvironment() {
  ensureInitialized();
  return environment_;
}

std::string EnvironmentSettings::GetEnvironmentName() {
  const EnvironmentType type = GetEnvironment();
  switch (type) {
    case EnvironmentType::Test:
      return "test";
    case EnvironmentType::Development:
      return "dev";
    case EnvironmentType::Preproduction:
      return "preprod";
    case EnvironmentType::Production:
      return "prod";
  }
  Logger::Error("Unknown environment type '{}'.", static_cast<int>(type));
  return "unknown";
}

bool EnvironmentSettings::IsSelfUpdateEnabled() {
  ensureInitialized();
  return isSelfUpdateEnabled_;
}

bool EnvironmentSettings::hasSoftAssertions() {
  ensureInitialized();
  return hasSoftAssertions_;
}

void EnvironmentSettings::enableSoftAssertions() {
  ensureInitialized();
  Logger::Info("Enabling soft assertions.");
  hasSoftAssertions_ = true;
}

void EnvironmentSettings::disableSoftAssertions() {
  ensureInitialized();
  Logger::Info("Disabling soft assertions.");
  hasSoftAssertions_ = false;
}

namespace internals {

void resetEnvironmentSettings() {
  const std::lock_guard lock(initializationMutex);
  environment_ = EnvironmentSettings::EnvironmentType::Production;
  isSelfUpdateEnabled_ = true;
  hasSoftAssertions_ = false;
  invokedOnce_ = false;
}

}  // namespace internals

}  // namespace tavrel::service_library
