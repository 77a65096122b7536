#include "frontend_communication/navigation_messages.h"

#include <array>
#include <string_view>

#include "communication/client_actions.h"
#include "error_handling/traced_error.h"
#include "frontend_communication/message_sender.h"
#include "fundamentals/json_message_builder.h"
#include "json/json_utilities.h"
#include "service_library/logger.h"

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::frontend_communication::FrameLoadEvent>::toValueName(
    const frontend_communication::FrameLoadEvent& value) {
  static constexpr std::array<std::string_view, 4> names{"LoadStart", "LoadEnd", "LoadRedirect", "LoadExternally"};
  return nameInSequence("FrameLoadEvent", names, value);
}

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;

FrameLoadEventData::FrameLoadEventData(FrameLoadEvent event, std::int64_t frameId, std::string frameName,
                                       std::string url, std::int32_t httpStatusCode, std::string redirectUrl)
    : event(event),
      frameId(frameId),
      frameName(std::move(frameName)),
      url(std::move(url)),
      httpStatusCode(httpStatusCode),
      redirectUrl(std::move(redirectUrl)) {}

FrameLoadEventData FrameLoadEventData::CreateLoadEndData(std::int64_t frameId, std::string frameName, std::string url,
                                                         std::int32_t httpStatusCode) {
  return {FrameLoadEvent::LoadEnd, frameId, std::move(frameName), std::move(url), httpStatusCode, {}};
}

FrameLoadEventData FrameLoadEventData::CreateLoadRedirectData(std::int64_t frameId, std::string frameName,
                                                              std::string url, std::string redirectUrl) {
  return {FrameLoadEvent::LoadRedirect, frameId, std::move(frameName), std::move(url), 0, std::move(redirectUrl)};
}

FrontendMetricsAction::FrontendMetricsAction(std::string eventType, std::string date,
                                             fundamentals::Optional<Poco::JSON::Object> data)
    : eventType_(std::move(eventType)), date_(std::move(date)) {
  if (data) {
    data_ = *data;
    data.reset();
  }
}

void NavigationMessageSender::handleAction(const communication::Action& action) { action.execute(*this); }

void NavigationMessageSender::sendBare(const std::string& command) {
  JsonMessageBuilder builder;
  builder.makeCommand(command);
  sender_.publishToJs(builder.toString());
}

void NavigationMessageSender::visit(const SendLoadEventAction& action) {
  const auto& data = action.frameLoadEventData();
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("FrameLoadEvent")
                        .addStringProperty("Event", fundamentals::string_algorithms::toString(data.event))
                        .addNumericSignedProperty("FrameId", data.frameId)
                        .addStringProperty("FrameName", data.frameName)
                        .addStringProperty("Url", data.url);
  if (data.event == FrameLoadEvent::LoadEnd) arguments.addNumericSignedProperty("HttpStatusCode", data.httpStatusCode);
  if (data.event == FrameLoadEvent::LoadRedirect) arguments.addStringProperty("RedirectUrl", data.redirectUrl);
  sender_.publishToJs(builder.toString());
}

void NavigationMessageSender::visit(const communication::ShowLoginFormAction& action) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("ShowLoginForm");
  if (action.releaseKey()) arguments.addStringProperty("gameReleaseKey", action.releaseKey()->str());
  sender_.publishToJs(builder.toString());
}

void NavigationMessageSender::visit(const communication::ShowRegisterFormAction& action) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("ShowRegisterForm");
  if (action.releaseKey()) arguments.addStringProperty("gameReleaseKey", action.releaseKey()->str());
  sender_.publishToJs(builder.toString());
}

void NavigationMessageSender::visit(const communication::ShowOfflinePageAction&) { sendBare("ShowOfflinePage"); }
void NavigationMessageSender::visit(const communication::ShowRedeemPageAction&) { sendBare("ShowRedeemPage"); }
void NavigationMessageSender::visit(const communication::ShowFriendsWindowAction&) { sendBare("ShowFriendsWindow"); }
void NavigationMessageSender::visit(const communication::ShowMessagesWindowAction&) { sendBare("ShowMessagesWindow"); }
void NavigationMessageSender::visit(const communication::ShowSettingsWindowAction&) { sendBare("ShowSettingsWindow"); }
void NavigationMessageSender::visit(const communication::ShowDownloadsAction&) { sendBare("ShowDownloads"); }
void NavigationMessageSender::visit(const communication::ShowLibraryAction&) { sendBare("ShowLibrary"); }
void NavigationMessageSender::visit(const communication::ToggleSearchAction&) { sendBare("ToggleSearch"); }

void NavigationMessageSender::visit(const communication::ShowStoreAction& action) {
  if (!action.url()) return sendBare("ShowStore");
  JsonMessageBuilder builder;
  builder.makeCommand("ShowStoreUrl").addStringProperty("Url", *action.url());
  sender_.publishToJs(builder.toString());
}

void NavigationMessageSender::visit(const communication::SendCampaignPayloadUpdateAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("CampaignParamsForLogin").addNullableStringProperty("campaignParamsForLogin", action.payload());
  sender_.publishToJs(builder.toString());
}

void MetricsCommandHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  callbacks[BrowserMessageFilter::ForCommand("MetricsEvent")] = [this](PageArguments arguments) {
    onMetricsEvent(std::move(arguments));
  };
}

void MetricsCommandHandler::onMetricsEvent(PageArguments arguments) {
  try {
    if (!arguments) throw error_handling::TracedError("The command has no arguments.");
    auto eventType = json::extractField<std::string>("metrics event", *arguments, "eventType");
    auto date = json::extractField<std::string>("metrics event", *arguments, "date");
    fundamentals::Optional<Poco::JSON::Object> data;
    if (const auto object = arguments->getObject("data")) data = *object;
    publishAction<FrontendMetricsAction>(std::move(eventType), std::move(date), std::move(data));
  } catch (const std::exception& error) {
    service_library::Logger::Error("Failed to parse frontend message 'MetricsEvent', {}.",
                                   error_handling::shortErrorMessage(error));
  }
}

}  // namespace tavrel::frontend_communication
