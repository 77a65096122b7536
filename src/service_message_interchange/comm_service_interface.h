#pragma once
// The client's end of its link to the communication service, as the overlay uses it: requests
// that the service passes on from an overlay arrive as signals, and answers and messages for an
// overlay leave as frames of the overlay package (sort 7). The connection itself hands each frame
// received to `handleServiceFrame` and sends what the frame sender is given.
//
//   CommServiceInterface link;
//   link.setFrameSender([&](std::string frame) { return connection.send(std::move(frame)); });
//   QObject::connect(&link, &CommServiceInterface::overlayToClientRequestReceived, &messenger,
//                    &OverlaysMessenger::handleOverlayToClientRequest);
//   link.respondToOverlayRequest(rseq, "");

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include <QObject>

#include "protocols/frame.h"
#include "protocols/header.pb.h"
#include "protocols/overlay_for_client.pb.h"

namespace tavrel::service_message_interchange {

using protocols::overlay_for_client::OverlayFrontendInitDataRequest;
using protocols::overlay_for_client::OverlayToClientRequest;

class CommServiceInterface : public QObject {
  Q_OBJECT

public:
  // Sends one whole frame; false when it could not be queued.
  using FrameSender = std::function<bool(std::string frame)>;
  static constexpr std::uint32_t overlayResponseTimeoutMs = 300000;

  CommServiceInterface();
  ~CommServiceInterface() override;

  // Safe from any thread; without a sender nothing can leave.
  void setFrameSender(FrameSender sender);
  // While signed out (or stopping) nothing is passed to an overlay.
  void setUserSignedIn(bool signedIn) { signedIn_ = signedIn; }

  virtual void initializeOverlay(std::uint32_t rseq, const std::string& data);
  virtual void initializeOverlayError(std::uint32_t rseq, zarn::protocols::pb::Header_Code code,
                                      const std::string& text);
  virtual bool passDataToOverlay(std::uint32_t processId, const std::string& data);
  virtual void respondToOverlayRequest(std::uint32_t rseq, const std::string& data);

  // An overlay's request as the service passed it on; other frames are not the overlay's.
  // Returns whether the frame was one of the two overlay requests.
  bool handleServiceFrame(const protocols::Frame& frame);

signals:
  void overlayFrontendInitDataRequestReceived(
      unsigned int oseq, const tavrel::service_message_interchange::OverlayFrontendInitDataRequest& request);
  void overlayToClientRequestReceived(unsigned int oseq,
                                      const tavrel::service_message_interchange::OverlayToClientRequest& request);

private:
  bool send(const protocols::Header& header, const std::string& content);

  std::mutex senderMutex_;
  FrameSender sender_;
  std::atomic<bool> signedIn_{true};
  std::atomic<std::uint32_t> nextOseq_{1};
};

}  // namespace tavrel::service_message_interchange
