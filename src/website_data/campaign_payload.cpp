#include "website_data/campaign_payload.h"

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "json/object.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "service_library/logger.h"

namespace tavrel::website_data {

using error_handling::TracedError;
using service_library::Logger;

namespace {

// Invalid JSON and a top-level value that is not an object both count as "not an object".
json::Object decodePayloadObject(const std::string& payload, const char* failureFormat) {
  fundamentals::Optional<json::Object> object;
  try {
    object = json::Object::parse(fundamentals::string_algorithms::fromBase64(payload));
  } catch (const std::exception&) {}
  if (!object) throw TracedError(fmt::format(fmt::runtime(failureFormat), payload));
  return *object;
}

}  // namespace

std::string extractCampaignLogInPayload(const std::string& payload) {
  const auto object = decodePayloadObject(payload, "Failed to extract payload out of '{}'.");
  return object.get<std::string>("login_parameters", "extractCampaignLogInPayload");
}

std::string extractCampaign(const std::string& payload) {
  const auto object = decodePayloadObject(payload, "Failed to extract campaign data object out of '{}'.");
  return object.get<json::Object>("campaign", "extractCampaign").stringify();
}

fundamentals::Optional<std::string> campaignPayload(const fundamentals::Optional<std::string>& payload) {
  if (!payload) return fundamentals::nullopt;
  try {
    return extractCampaignLogInPayload(*payload);
  } catch (const std::exception& error) {
    Logger::Error("Failed reading campaign payload, {}. {}", *payload, error.what());
    const auto description = fmt::format("Failed reading campaign payload: {}", *payload);
    problem_reporter::legacy::ProblemReporter::Instance().campaignPayloadFailure(description);
    problem_reports::ProblemReportSender::instance().send<CampaignPayloadFailure>(description);
  }
  return fundamentals::nullopt;
}

CampaignPayloadFailure::CampaignPayloadFailure(std::string errorText)
    : InitializationFailedType(reportName, fundamentals::nullopt, std::move(errorText), fundamentals::nullopt) {}

}  // namespace tavrel::website_data
