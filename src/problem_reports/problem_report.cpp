#include "problem_reports/problem_report.h"

#include <Poco/Environment.h>
#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/UUIDGenerator.h>

#include "error_handling/traced_error.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/constants.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/platform.h"
#include "fundamentals/string_algorithms.h"
#include "problem_reports/problem_report_sender.h"
#include "service_library/environment_settings.h"
#include "service_library/logger.h"

namespace tavrel::problem_reports {

namespace strings = fundamentals::string_algorithms;
using service_library::EnvironmentSettings;
using service_library::Logger;

namespace internals {

std::string osVersionBuild() {
  try {
    return Poco::Environment::osVersion();
  } catch (const Poco::Exception& error) {
    Logger::Warning("Determining the OS version build failed. {}", error.displayText());
    return {};
  }
}

namespace {

fundamentals::Optional<std::string> machineFactOutsideProduction(std::string (*probe)(), const char* failure) {
  if (EnvironmentSettings::IsProduction()) return fundamentals::nullopt;
  try {
    return probe();
  } catch (const Poco::Exception& error) {
    Logger::Warning("{} {}", failure, error.displayText());
    return fundamentals::nullopt;
  }
}

}  // namespace

fundamentals::Optional<std::string> hostname() {
  return machineFactOutsideProduction(&Poco::Environment::nodeName, "Determining the hostname failed.");
}

fundamentals::Optional<std::string> ethernetAddress() {
  return machineFactOutsideProduction(&Poco::Environment::nodeId, "Determining the IP address failed.");
}

std::string environmentName() { return EnvironmentSettings::GetEnvironmentName(); }

}  // namespace internals

ProblemReport::ProblemReport(std::string type, std::string subtype) : type_(strings::trim(type)) {
  if (const auto environment = ProblemReportSender::instance().environment()) {
    namespace platform = fundamentals::platform;
    hasEnvironment_ = true;
    applicationType_ = environment->applicationType;
    componentVersion_ = environment->version.str(true);
    reportedVersion_ = internals::osVersionBuild();
    operatingSystem_ = std::string(fundamentals::constants::operatingSystemType);
    detectedOsVersion_ =
        fundamentals::enum_traits::EnumTraits<platform::OperatingSystem>::toValueName(platform::operatingSystem());
    channel_ = environment->updateChannel;
    hostname_ = internals::hostname();
    ethernetAddress_ = internals::ethernetAddress();
    environment_ = internals::environmentName();
  }
  subtype_ = strings::trim(subtype);
  createdAt_ = fundamentals::chrono_algorithms::iso8601Now();
  uniqueId_ = Poco::UUIDGenerator::defaultGenerator().createOne().toString();
  if (type_.empty()) throw error_handling::TracedError("The type cannot be empty.");
  if (subtype_.empty()) throw error_handling::TracedError("The subtype cannot be empty.");
  if (strings::matchCaseInsensitive(type_, subtype_)) {
    throw error_handling::TracedError("The type and subtype cannot be the same, " + type_ + ".");
  }
}

bool ProblemReport::shouldSend() const { return true; }

ProblemReport::~ProblemReport() = default;

Poco::JSON::Object ProblemReport::generateData() const {
  Poco::JSON::Object::Ptr data = new Poco::JSON::Object;
  data->set("problem_sub_type", subtype_);
  fillReportData(*data);

  Poco::JSON::Object body;
  body.set("type", type_);
  body.set("uuid", uniqueId_);
  body.set("date", createdAt_);
  body.set("data", data);
  if (hasEnvironment_) {
    Poco::JSON::Object::Ptr system = new Poco::JSON::Object;
    system->set("build", reportedVersion_);
    system->set("name", operatingSystem_);
    system->set("version", detectedOsVersion_);
    Poco::JSON::Object::Ptr meta = new Poco::JSON::Object;
    meta->set("application_type", applicationType_);
    meta->set("component_version", componentVersion_);
    meta->set("operating_system", system);
    meta->set("update_channel", channel_);
    meta->set("environment", environment_);
    setIfPresent(*meta, "hostname", hostname_);
    setIfPresent(*meta, "ethernet_address", ethernetAddress_);
    body.set("meta", meta);
  }
  return body;
}

std::string ProblemReport::description() const {
  return fmt::format("type ({}), unique identifier ({}), created at ({}), subtype ({}), should be sent ({})", type_,
                     uniqueId_, createdAt_, subtype_, shouldSend());
}

std::ostream& operator<<(std::ostream& stream, const ProblemReport& report) { return stream << report.description(); }

void setIfPresent(Poco::JSON::Object& data, const std::string& key, const fundamentals::Optional<std::string>& value) {
  if (value) data.set(key, *value);
}

}  // namespace tavrel::problem_reports
