#pragma once
// Everything a component may ask of the client's HTTP stack in one interface: sending
// authenticated requests, the sign-in state and tokens, sign-in control, processor counts and
// the bandwidth limit, with Qt signals for token changes. `HttpClientManager` implements it.
//
//   QObject::connect(&manager, &HttpManager::authLost, &onlineState, &OnlineStateMonitor::onAuthLost,
//                    Qt::QueuedConnection);
//   manager.changeBandwidthLimit(BytesPerSecond(2 * 1024 * 1024));

#include <cstdint>
#include <memory>

#include <QObject>

#include "fundamentals/optional.h"
#include "http/authentication_tokens.h"
#include "http/bytes_per_second.h"
#include "http/request_sender.h"

namespace tavrel::http {

class HttpManager : public QObject, public AuthenticatedRequestSender {
  Q_OBJECT

public:
  explicit HttpManager(QObject* parent = nullptr) : QObject(parent) {}

  virtual void signOut() = 0;
  virtual void clearAuthentication() = 0;
  virtual void setAsAuthenticated(const AuthenticationTokens& tokens) = 0;
  virtual void setAsAuthenticatedOffline(std::uint64_t userId) = 0;
  virtual void registerAuthListener(std::shared_ptr<internals::AuthenticationListener> listener) = 0;
  virtual void deregisterAuthListener(std::shared_ptr<internals::AuthenticationListener> listener) = 0;
  virtual void changeNormalProcessorCount(std::uint32_t count) = 0;
  virtual void changeGameDownloadProcessorCount(std::uint32_t count) = 0;
  virtual void changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) = 0;
  virtual bool isBandwidthLimitActive() const = 0;

signals:
  void accessTokenRefreshed(tavrel::http::AuthenticationTokens tokens);
  void accessTokenExpired();
  void authLost();
};

}  // namespace tavrel::http
