#include "problem_reports/issues.h"

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "problem_reports/problem_report.h"

namespace tavrel::problem_reports {

namespace {

template <typename Value>
std::string issueValueText(const fundamentals::Optional<Value>& value) {
  return value ? fmt::format("{}", *value) : std::string("<NULL>");
}

fundamentals::Optional<std::string> buildIdText(const fundamentals::Optional<std::uint64_t>& id) {
  if (!id) return fundamentals::nullopt;
  return std::to_string(*id);
}

}  // namespace

void GameIssue::fillReportData(Poco::JSON::Object& data) const {
  data.set("release_key", releaseKey.str());
  setIfPresent(data, "product_state", productState);
  setIfPresent(data, "installed_build_id", buildIdText(installedBuildId));
  setIfPresent(data, "target_build_id", buildIdText(targetBuildId));
  setIfPresent(data, "language", language);
}

std::string GameIssue::description() const {
  return fmt::format("GRK ({}), product state ({}), installed build ID ({}), target build ID ({}), language ({})",
                     releaseKey.str(), issueValueText(productState), issueValueText(installedBuildId),
                     issueValueText(targetBuildId), issueValueText(language));
}

void PlaytaskIssue::fillReportData(Poco::JSON::Object& data) const {
  data.set("type", type_);
  data.set("path", path_);
}

std::string PlaytaskIssue::description() const { return fmt::format("Type ({}), path ({})", type_, path_); }

void DatabaseSessionIssue::fillReportData(Poco::JSON::Object& data) const {
  data.set("name", name_);
  setIfPresent(data, "operation", operation_);
}

std::string DatabaseSessionIssue::description() const {
  return fmt::format("Database session name ({}), operation ({})", name_, issueValueText(operation_));
}

void PusherNotificationIssue::fillReportData(Poco::JSON::Object& data) const {
  data.set("raw_type", rawType_);
  data.set("raw_content", rawContent_);
}

std::string PusherNotificationIssue::description() const {
  return fmt::format("Pusher notification raw type ({}), raw content ({})", rawType_, rawContent_);
}

}  // namespace tavrel::problem_reports
