#pragma once
// The sign-in page's campaign payload: a setting holding Base64 text of a JSON object with the
// page's log-in parameters ("login_parameters", a text) and the campaign's data ("campaign", an
// object).
//
//   const auto parameters = campaignPayload(preferences.campaignParamsForLogIn());   // or nothing
//   const std::string campaign = extractCampaign(payload);                           // JSON text
//
// A payload that cannot be read never stops the page: `campaignPayload` logs it, files the
// legacy "Campaign-Payload-Failure" report and the typed "campaign_payload_failure" report, and
// gives nothing.

#include <string>

#include "fundamentals/optional.h"
#include "problem_reports/initialization_failed_type.h"

namespace tavrel::website_data {

// Never throws.
fundamentals::Optional<std::string> campaignPayload(const fundamentals::Optional<std::string>& payload);

// Throw `TracedError` when the payload is not Base64 of a JSON object, `json::JsonError` when
// the member is missing or of another kind.
std::string extractCampaignLogInPayload(const std::string& payload);
std::string extractCampaign(const std::string& payload);

class CampaignPayloadFailure : public problem_reports::InitializationFailedType {
public:
  static constexpr const char* reportName = "campaign_payload_failure";

  explicit CampaignPayloadFailure(std::string errorText);
};

}  // namespace tavrel::website_data
