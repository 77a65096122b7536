#include "service_message_interchange/comm_service_interface.h"

#include "service_library/logger.h"

namespace tavrel::service_message_interchange {

namespace overlay = protocols::overlay_for_client;
using service_library::Logger;

namespace {

protocols::Header overlayHeader(overlay::MessageType type) {
  protocols::Header header;
  header.set_sort(overlay::MESSAGE_SORT);
  header.set_type(type);
  return header;
}

protocols::Header overlayResponseHeader(overlay::MessageType type, std::uint32_t rseq) {
  auto header = overlayHeader(type);
  header.set_rseq(rseq);
  header.set_code(protocols::Header::OK);
  return header;
}

}  // namespace

CommServiceInterface::CommServiceInterface() = default;

CommServiceInterface::~CommServiceInterface() = default;

void CommServiceInterface::setFrameSender(FrameSender sender) {
  std::lock_guard lock(senderMutex_);
  sender_ = std::move(sender);
}

bool CommServiceInterface::send(const protocols::Header& header, const std::string& content) {
  FrameSender sender;
  {
    std::lock_guard lock(senderMutex_);
    sender = sender_;
  }
  if (!sender) {
    Logger::Warning("No connection to the communication service; overlay message type {} dropped.", header.type());
    return false;
  }
  return sender(protocols::writeFrame(header, content));
}

void CommServiceInterface::initializeOverlay(std::uint32_t rseq, const std::string& data) {
  overlay::OverlayFrontendInitDataResponse response;
  response.set_init_data(data);
  send(overlayResponseHeader(overlay::OVERLAY_FRONTEND_INIT_DATA_RESPONSE, rseq), response.SerializeAsString());
}

void CommServiceInterface::initializeOverlayError(std::uint32_t rseq, zarn::protocols::pb::Header_Code code,
                                                  const std::string& text) {
  auto header = overlayResponseHeader(overlay::OVERLAY_FRONTEND_INIT_DATA_RESPONSE, rseq);
  header.set_code(code);
  header.set_description(text);
  send(header, std::string());
}

bool CommServiceInterface::passDataToOverlay(std::uint32_t processId, const std::string& data) {
  if (!signedIn_) return false;
  overlay::ClientToOverlayRequest request;
  request.set_process_id(processId);
  request.set_data(data);
  auto header = overlayHeader(overlay::CLIENT_TO_OVERLAY_REQUEST);
  header.set_oseq(nextOseq_++);
  return send(header, request.SerializeAsString());
}

void CommServiceInterface::respondToOverlayRequest(std::uint32_t rseq, const std::string& data) {
  overlay::OverlayToClientResponse response;
  response.set_data(data);
  send(overlayResponseHeader(overlay::OVERLAY_TO_CLIENT_RESPONSE, rseq), response.SerializeAsString());
}

bool CommServiceInterface::handleServiceFrame(const protocols::Frame& frame) {
  if (frame.header.sort() != overlay::MESSAGE_SORT) return false;
  const auto oseq = frame.header.oseq();
  if (frame.header.type() == overlay::OVERLAY_FRONTEND_INIT_DATA_REQUEST) {
    OverlayFrontendInitDataRequest request;
    if (!request.ParseFromString(frame.content)) {
      Logger::Error("Malformed overlay init-data request [oseq: {}].", oseq);
      return false;
    }
    emit overlayFrontendInitDataRequestReceived(oseq, request);
    return true;
  }
  if (frame.header.type() == overlay::OVERLAY_TO_CLIENT_REQUEST) {
    OverlayToClientRequest request;
    if (!request.ParseFromString(frame.content)) {
      Logger::Error("Malformed overlay request [oseq: {}].", oseq);
      return false;
    }
    emit overlayToClientRequestReceived(oseq, request);
    return true;
  }
  return false;
}

}  // namespace tavrel::service_message_interchange
