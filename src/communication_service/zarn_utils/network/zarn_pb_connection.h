#pragma once
// `ZarnPbConnection`: protocol-buffer messages over one byte transport. Each frame is a 2-byte
// big-endian header length, the "zarn.protocols.pb.Header", then the content. Requests are
// numbered 1, 2, 3... per connection, wait for their response (matched by sort and number),
// time out and are resent while their retry budget lasts; server errors are resent after
// their retry-after time. Responses and ad-hoc messages are sent once.
//
//   auto connection = zarn::ZarnPbConnection::Create("Session", loggerRoot, &scheduler, transport, nullptr);
//   connection->Initialize(messageListener);     // incoming requests and ad-hoc messages
//   connection->SendRequestMessage(request, responseListener);   // OnResponse or OnError
//
// Frames whose content would exceed MAX_CONTENT_SIZE close the connection; a header that does
// not fit the 16-bit length is refused on sending. Everything runs on the main-loop thread.

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/lifetime_extender.h"
#include "communication_service/zarn_utils/network/zarn_pb_message.h"

namespace zarn {

namespace internals {
struct ZarnPbWireHeader;
}

class ITransport;
class Scheduler;

class IZarnPbMessageListener {
public:
  virtual ~IZarnPbMessageListener() = default;
  // An incoming request (id not 0) or ad-hoc message (id 0).
  virtual void OnMessage(std::shared_ptr<const ZarnPbMessage> message) = 0;
};

class IZarnPbResponseListener {
public:
  virtual ~IZarnPbResponseListener() = default;
  virtual void OnResponse(std::shared_ptr<const ZarnPbRequestMessage> request,
                          std::shared_ptr<const ZarnPbResponseMessage> response) = 0;
  // No response: the retries ran out, the connection closed or the request could not be sent.
  virtual void OnError(std::shared_ptr<const ZarnPbRequestMessage> request) = 0;
};

class IZarnPbConnectionListener {
public:
  virtual ~IZarnPbConnectionListener() = default;
  virtual void OnConnectionClosed() = 0;
};

class IZarnPbConnection {
public:
  virtual ~IZarnPbConnection() = default;
  virtual void Initialize(std::shared_ptr<IZarnPbMessageListener> messageListener) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetListener(std::shared_ptr<IZarnPbConnectionListener> listener) = 0;
  virtual void SendAdHocMessage(std::shared_ptr<ZarnPbMessage> message) = 0;
  virtual void SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request,
                                  std::shared_ptr<IZarnPbResponseListener> listener) = 0;
  virtual void SendResponseMessage(std::shared_ptr<ZarnPbResponseMessage> response) = 0;
  virtual void Close() = 0;
};

class ZarnPbConnection : public IZarnPbConnection, public std::enable_shared_from_this<ZarnPbConnection> {
public:
  // The largest content an incoming header may announce; a larger one closes the connection.
  static constexpr std::size_t MAX_CONTENT_SIZE = 16 * 1024 * 1024;

  static std::shared_ptr<ZarnPbConnection> Create(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                                  Scheduler* scheduler, std::shared_ptr<ITransport> transport,
                                                  std::shared_ptr<IZarnPbConnectionListener> listener);
  ~ZarnPbConnection() override;

  void Initialize(std::shared_ptr<IZarnPbMessageListener> messageListener) override;
  bool IsInitialized() const override;
  void SetListener(std::shared_ptr<IZarnPbConnectionListener> listener) override;
  void SendAdHocMessage(std::shared_ptr<ZarnPbMessage> message) override;
  void SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request,
                          std::shared_ptr<IZarnPbResponseListener> listener) override;
  // Fire and forget: numbered like any request, never answered to anyone.
  virtual void SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request);
  void SendResponseMessage(std::shared_ptr<ZarnPbResponseMessage> response) override;
  void Close() override;

  static void TranslateHeader(const ZarnPbHeader& header, internals::ZarnPbWireHeader& wireHeader);

private:
  class TransportListener;
  class RequestContext;

  ZarnPbConnection(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot, Scheduler* scheduler,
                   std::shared_ptr<ITransport> transport, std::shared_ptr<IZarnPbConnectionListener> listener);

  bool SendFrame(const internals::ZarnPbWireHeader& header, const std::string& content);
  // One frame at most; false when no frame could be completed.
  bool ReadFrame(TransportListener& reader);
  void HandleResponse(std::shared_ptr<const ZarnPbResponseMessage> response);
  void HandleTransportClosed();
  std::shared_ptr<RequestContext> TakePending(const RequestContext* context);

  std::string name_;
  ContextLogger logger_;
  Scheduler* scheduler_;
  std::shared_ptr<ITransport> transport_;
  std::uint32_t requestCounter_ = 0;
  std::list<std::shared_ptr<RequestContext>> pending_;
  std::shared_ptr<IZarnPbConnectionListener> listener_;
  LifetimeExtender<ZarnPbConnection> lifetimeExtender_;
};

}  // namespace zarn
