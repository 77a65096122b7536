#include "frontend_communication/overlays_messenger.h"

#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include "error_handling/traced_error.h"
#include "external_platforms/chat_actions.h"
#include "json/json_utilities.h"
#include "json/masking.h"
#include "json/serializer.h"
#include "service_library/logger.h"
#include "website_data_legacy/product_details_update.h"

namespace tavrel::frontend_communication {

using service_library::Logger;

namespace {

const std::string fetchProductDetailsCommand = "FetchProductDetails";
const std::string externalChatMessageCommand = "ExternalChatMessageRequest";

bool hasValue(const Poco::JSON::Object& object, const std::string& name) {
  return object.has(name) && !object.isNull(name);
}

[[maybe_unused]] const bool overlayMetaTypes = [] {
  qRegisterMetaType<fundamentals::ProductId>();
  qRegisterMetaType<ProductIdSet>();
  return true;
}();

}  // namespace

OverlaysMessenger::OverlaysMessenger(service_message_interchange::AbstractCommServiceInterface& link) : link_(link) {}

void OverlaysMessenger::onAboutToAttachOverlay(process_launching::Pid processId,
                                               const fundamentals::GameReleaseKey& key) {
  std::lock_guard lock(mutex_);
  attachedProcesses_.emplace(processId, fundamentals::ProductId(key.platformProductId()));
}

void OverlaysMessenger::failedToAttachOverlay(process_launching::Pid processId) {
  std::lock_guard lock(mutex_);
  attachedProcesses_.erase(processId);
}

void OverlaysMessenger::overlayClosed(const fundamentals::ProductId& productId) {
  std::lock_guard lock(mutex_);
  std::erase_if(attachedProcesses_, [&productId](const auto& entry) { return entry.second == productId; });
  pendingInitRequests_.erase(productId);
}

void OverlaysMessenger::handleOverlayFrontendInitDataRequest(
    unsigned int oseq, const service_message_interchange::OverlayFrontendInitDataRequest& request) {
  const auto processId = static_cast<process_launching::Pid>(request.process_id());
  fundamentals::Optional<fundamentals::ProductId> firstRequestOf;
  {
    std::unique_lock lock(mutex_);
    const auto attached = attachedProcesses_.find(processId);
    if (attached == attachedProcesses_.end()) {
      lock.unlock();
      Logger::Warning("Could not find product ID associated with PID {}. Sending error response.", processId);
      link_.initializeOverlayError(oseq, zarn::protocols::pb::Header_Code_NOT_FOUND,
                                   "Process ID has no product ID associated with it");
      return;
    }
    const auto& productId = attached->second;
    pendingInitRequests_.emplace(productId, oseq);
    if (pendingInitRequests_.count(productId) == 1) firstRequestOf = productId;
  }
  // Outside the lock: a receiver may answer from within the signal.
  if (firstRequestOf) emit fetchProductDetailsForOverlayInit(*firstRequestOf);
}

void OverlaysMessenger::initializeOverlay(const fundamentals::ProductId& productId, const std::string& data) {
  std::lock_guard lock(mutex_);
  const auto [first, last] = pendingInitRequests_.equal_range(productId);
  for (auto request = first; request != last; ++request) link_.initializeOverlay(request->second, data);
  pendingInitRequests_.erase(first, last);
}

void OverlaysMessenger::initializeOverlayError(const fundamentals::ProductId& productId,
                                               zarn::protocols::pb::Header_Code code, const std::string& text) {
  std::lock_guard lock(mutex_);
  const auto [first, last] = pendingInitRequests_.equal_range(productId);
  for (auto request = first; request != last; ++request) link_.initializeOverlayError(request->second, code, text);
  pendingInitRequests_.erase(first, last);
}

void OverlaysMessenger::passDataToOverlay(const std::string& data) {
  std::lock_guard lock(mutex_);
  for (const auto& [processId, productId] : attachedProcesses_) {
    Logger::Info("Passing data to overlay (PID: {}): '{}'", processId, json::maskedJsonText(data));
    link_.passDataToOverlay(static_cast<std::uint32_t>(processId), data);
  }
}

void OverlaysMessenger::publishToJs(const std::string& json) { passDataToOverlay(json); }

void OverlaysMessenger::passProductDetailsResponse(const std::deque<website_data_legacy::ProductDetails>& details,
                                                   std::uint32_t rseq) {
  const auto text = website_data_legacy::buildProductDetailsUpdate(details);
  Logger::Debug("Passing response to overlay [rseq: {}]: '{}'", rseq, text);
  link_.respondToOverlayRequest(rseq, text);
}

void OverlaysMessenger::handleOverlayToClientRequest(
    unsigned int oseq, const service_message_interchange::OverlayToClientRequest& request) {
  try {
    Poco::JSON::Object::Ptr message;
    bool parsed = false;
    try {
      parsed = json::Serializer::DeserializeFromBuffer(message, request.data()) && message;
    } catch (const std::exception&) {
      // Reported below like any text that is no JSON object.
    }
    if (!parsed) return Logger::Error("Failed to deserialize JSON received from Overlay [oseq: {}].", oseq);
    if (!hasValue(*message, "Command"))
      return Logger::Error("Field 'Command' in JSON received from Overlay is missing or null [oseq: {}]: '{}'", oseq,
                           request.data());
    const auto arguments = message->getObject("Arguments");
    if (!arguments)
      return Logger::Error(
          "Field 'Arguments' in JSON received from Overlay is missing, null, or not an object [oseq: {}]: '{}'", oseq,
          request.data());
    std::string command;
    try {
      command = message->get("Command").convert<std::string>();
    } catch (const std::exception&) {
      // An unconvertible name is no known command.
    }
    if (command == fetchProductDetailsCommand) {
      if (!arguments->getArray("ProductIds"))
        return Logger::Error(
            "'ProductIds' field in JSON received from Overlay is missing or not an array [oseq: {}]: '{}'", oseq,
            request.data());
      if (!hasValue(*arguments, "AllowLimitedDetails"))
        return Logger::Error("Missing 'AllowLimitedDetails' field in JSON received from Overlay [oseq: {}]: '{}'", oseq,
                             request.data());
      return fetchProductDetails(arguments, oseq);
    }
    if (command == externalChatMessageCommand) {
      for (const char* field : {"recipient_user_id", "platform", "content"}) {
        if (!hasValue(*arguments, field))
          return Logger::Error("Missing '{}' field in JSON received from Overlay [oseq: {}]: '{}'", field, oseq,
                               request.data());
      }
      return sendExternalChatMessage(arguments, oseq);
    }
    Logger::Error("Unrecognized command received from Overlay [oseq: {}]: '{}'", oseq, command);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Error while handling OverlayToClientRequest.");
  } catch (const std::exception& error) {
    Logger::Error("Error while handling OverlayToClientRequest: {}", error_handling::shortErrorMessage(error));
  }
}

void OverlaysMessenger::fetchProductDetails(const Poco::SharedPtr<Poco::JSON::Object>& arguments, std::uint32_t oseq) {
  ProductIdSet productIds;
  for (const auto& id : *arguments->getArray("ProductIds"))
    productIds.emplace(fundamentals::ProductId(id.convert<std::string>()));
  if (productIds.empty())
    return Logger::Warning("FetchProductDetails received from Overlay [oseq: {}] but no product IDs were specified!",
                           oseq);
  const auto allowLimitedDetails = arguments->get("AllowLimitedDetails").convert<bool>();
  emit fetchProductDetailsForFrontend(productIds, allowLimitedDetails, oseq);
}

void OverlaysMessenger::sendExternalChatMessage(const Poco::SharedPtr<Poco::JSON::Object>& arguments,
                                                std::uint32_t oseq) {
  const std::string context = "Overlay chat message data";
  fundamentals::SupportedPlatform platform(json::extractField<std::string>(context, *arguments, "platform"));
  auto recipient = json::extractField<std::string>(context, *arguments, "recipient_user_id");
  auto content = json::extractField<std::string>(context, *arguments, "content");
  publishAction<external_platforms_fundamentals::ExternalChatMessageRequestAction>(
      external_platforms_fundamentals::RoomId(std::move(platform), std::move(recipient)), std::move(content));
  Logger::Debug("Passing response to overlay [rseq: {}] for external chat.", oseq);
  link_.respondToOverlayRequest(oseq, "");
}

}  // namespace tavrel::frontend_communication
