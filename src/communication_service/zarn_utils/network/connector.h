#pragma once
// `IConnector`: a source of transports for a client that connects by itself (the self-managing
// framed protobuf connection). Each `Connect` ends in exactly one call of its listener.
//
//   class Reconnecting : public zarn::IConnectorListener {
//     void OnConnectionEstablished(std::shared_ptr<zarn::ITransport> transport) override;
//     void OnConnectionFailed() override;   // try again later
//   };
//   connector->Connect(std::make_shared<Reconnecting>());

#include <memory>

namespace zarn {

class ITransport;

class IConnectorListener {
public:
  virtual ~IConnectorListener() = default;
  virtual void OnConnectionEstablished(std::shared_ptr<ITransport> transport) = 0;
  virtual void OnConnectionFailed() = 0;
};

class IConnector {
public:
  virtual ~IConnector() = default;
  virtual void Connect(std::shared_ptr<IConnectorListener> listener) = 0;
};

}  // namespace zarn
