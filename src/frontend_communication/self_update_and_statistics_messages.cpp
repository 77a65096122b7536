#include "frontend_communication/self_update_and_statistics_messages.h"

#include <chrono>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>

#include "communication/client_actions.h"
#include "communication/send_command_error_message_action.h"
#include "error_handling/traced_error.h"
#include "frontend_communication/message_sender.h"
#include "fundamentals/json_message_builder.h"
#include "json/json_utilities.h"
#include "statistics/histogram_statistics_actions.h"
#include "statistics/unit_type.h"

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;

namespace {

constexpr std::chrono::seconds defaultHistogramPeriod{31'536'000};

statistics::HistogramTime histogramStart(const Poco::JSON::Object& arguments) {
  if (arguments.isNull("histogramDataSince")) {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) -
           defaultHistogramPeriod;
  }
  const auto since = json::extractField<std::uint32_t>("GetStatistics request", arguments, "histogramDataSince");
  return statistics::HistogramTime(std::chrono::seconds(since));
}

}  // namespace

void SelfUpdateCommandHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  callbacks[BrowserMessageFilter::ForCommand("CheckForTavrelUpdate")] = [this](PageArguments arguments) {
    onCheckForTavrelUpdate(std::move(arguments));
  };
}

void SelfUpdateCommandHandler::onCheckForTavrelUpdate(PageArguments) {
  publishAction<communication::CheckForSelfUpdateAction>();
}

void StatisticsCommandHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  callbacks[BrowserMessageFilter::ForCommand("GetStatistics")] = [this](PageArguments arguments) {
    onGetStatistics(std::move(arguments));
  };
}

void StatisticsCommandHandler::onGetStatistics(PageArguments arguments) {
  if (!arguments) throw Poco::NullPointerException("'GetStatistics' has no arguments");
  try {
    const auto since = histogramStart(*arguments);
    const auto unit =
        statistics::toUnitType(json::extractField<std::string>("GetStatistics request", *arguments, "unitType"));
    publishAction<statistics::FetchHistogramStatisticsAction>(unit, since);
  } catch (const std::exception& error) {
    publishAction<communication::SendCommandErrorMessageAction>(
        "GetStatistics", *arguments, error_handling::shortErrorMessage(error), fundamentals::nullopt);
    throw error_handling::TracedError("'GetStatistics' JSON parsing failed: " +
                                      error_handling::shortErrorMessage(error));
  }
}

void SelfUpdateMessageSender::handleAction(const communication::Action& action) { action.execute(*this); }

void SelfUpdateMessageSender::visit(const communication::SelfUpdateStateChangedAction& action) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("TavrelUpdateStateChange")
                        .addStringProperty("state", fundamentals::string_algorithms::toString(action.state()));
  if (action.version()) arguments.addStringProperty("version", action.version()->str(true));
  sender_.publishToJs(builder.toString());
}

void SelfUpdateMessageSender::visit(const communication::SelfUpdateNativeButtonClickedAction&) {
  JsonMessageBuilder builder;
  builder.makeCommand("NativeUpdateButtonClicked");
  sender_.publishToJs(builder.toString());
}

void StatisticsSender::handleAction(const communication::Action& action) { action.execute(*this); }

void StatisticsSender::visit(const statistics::SendHistogramStatisticsAction& action) {
  std::ostringstream buckets;
  action.histogramJson().stringify(buckets);
  JsonMessageBuilder builder;
  builder.makeCommand("HistogramData")
      .addNumericUnsignedProperty("overallCount", action.overallCount())
      .addObjectFromLiteral("buckets", buckets.str())
      .addStringProperty("unitType", action.unitType());
  sender_.publishToJs(builder.toString());
}

}  // namespace tavrel::frontend_communication
