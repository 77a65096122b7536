#pragma once
// The base of the typed problem reports: short JSON documents about failures that the client
// hands to the problem-report sender.
//
// A report kind fixes its type and takes a subtype; it writes its own fields into the "data"
// object through `fillReportData` and may veto its own sending through `shouldSend`.
//
//   class DiskFullReport : public ProblemReport {
//   public:
//     DiskFullReport() : ProblemReport("client_application_failed", "disk_full") {}
//     void fillReportData(Poco::JSON::Object& data) const override { data.set("context", "install"); }
//   };
//   ProblemReportSender::instance().send<DiskFullReport>();

#include <ostream>
#include <string>

#include <fmt/format.h>

#include "fundamentals/optional.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::problem_reports {

class ProblemReport {
public:
  // Both texts are trimmed. An empty type or subtype, or a subtype equal to the type
  // regardless of case, throws `error_handling::TracedError`.
  ProblemReport(std::string type, std::string subtype);

  // The report's own veto, asked after the minimum interval of its kind has passed.
  virtual bool shouldSend() const;
  virtual ~ProblemReport();
  // Writes the kind's own fields into the "data" object.
  virtual void fillReportData(Poco::JSON::Object& data) const = 0;

  const std::string& type() const { return type_; }
  // The client's environment, recorded when the report is made; empty texts while the sender is
  // not initialised, and then the body has no "meta".
  const std::string& applicationType() const { return applicationType_; }
  const std::string& componentVersion() const { return componentVersion_; }
  const std::string& reportedVersion() const { return reportedVersion_; }
  const std::string& operatingSystem() const { return operatingSystem_; }
  const std::string& detectedOsVersion() const { return detectedOsVersion_; }
  const std::string& channel() const { return channel_; }
  const fundamentals::Optional<std::string>& hostname() const { return hostname_; }
  const fundamentals::Optional<std::string>& ethernetAddress() const { return ethernetAddress_; }
  const std::string& environment() const { return environment_; }
  const std::string& subtype() const { return subtype_; }
  const std::string& createdAt() const { return createdAt_; }
  const std::string& uniqueId() const { return uniqueId_; }

  // The whole body: "type", "uuid", "date", "meta" with the client's environment, and "data" with
  // "problem_sub_type" and the kind's fields.
  Poco::JSON::Object generateData() const;
  // The description used in log lines; derived reports embed it in theirs.
  std::string description() const;

private:
  std::string type_;
  bool hasEnvironment_ = false;
  std::string applicationType_;
  std::string componentVersion_;
  std::string reportedVersion_;
  std::string operatingSystem_;
  std::string detectedOsVersion_;
  std::string channel_;
  fundamentals::Optional<std::string> hostname_;
  fundamentals::Optional<std::string> ethernetAddress_;
  std::string environment_;
  std::string subtype_;
  std::string createdAt_;
  std::string uniqueId_;
};

std::ostream& operator<<(std::ostream& stream, const ProblemReport& report);

// For `fillReportData`: an absent value leaves the key out.
void setIfPresent(Poco::JSON::Object& data, const std::string& key, const fundamentals::Optional<std::string>& value);

namespace internals {

// The operating system's version text; empty when it cannot be read.
std::string osVersionBuild();
// The machine's name and hardware address leave it only outside production.
fundamentals::Optional<std::string> hostname();
fundamentals::Optional<std::string> ethernetAddress();
std::string environmentName();

}  // namespace internals

// The identity under which the sender limits the rate of reports.
struct ReportId {
  std::string type;
  std::string subtype;

  friend auto operator<=>(const ReportId&, const ReportId&) = default;
};

}  // namespace tavrel::problem_reports

template <>
struct fmt::formatter<tavrel::problem_reports::ReportId> : fmt::formatter<std::string_view> {
  auto format(const tavrel::problem_reports::ReportId& id, format_context& context) const {
    return fmt::format_to(context.out(), "{} (type {})", id.subtype, id.type);
  }
};
