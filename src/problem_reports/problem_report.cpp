#include "problem_reports/problem_report.h"

#include <Poco/JSON/Object.h>
#include <Poco/UUIDGenerator.h>

#include "error_handling/traced_error.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::problem_reports {

namespace strings = fundamentals::string_algorithms;

ProblemReport::ProblemReport(std::string type, std::string subtype)
    : type_(strings::trim(type)),
      subtype_(strings::trim(subtype)),
      createdAt_(fundamentals::chrono_algorithms::iso8601Now()),
      uniqueId_(Poco::UUIDGenerator::defaultGenerator().createOne().toString()) {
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
