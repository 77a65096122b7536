#include "http/qt_meta_types.h"

#include "http/request_context.h"

namespace tavrel::http {

void registerQtMetaTypes() {
  qRegisterMetaType<BytesPerSecond>("tavrel::http::BytesPerSecond");
  qRegisterMetaType<BytesPerSecond>("http::BytesPerSecond");
  qRegisterMetaType<fundamentals::SharedQtPtr<QNetworkReply>>("tavrel::fundamentals::SharedQtPtr<QNetworkReply>");
  qRegisterMetaType<fundamentals::SharedQtPtr<QNetworkReply>>("fundamentals::SharedQtPtr<QNetworkReply>");
  qRegisterMetaType<fundamentals::SharedQtPtr<QNetworkAccessManager>>(
      "tavrel::fundamentals::SharedQtPtr<QNetworkAccessManager>");
  qRegisterMetaType<fundamentals::SharedQtPtr<QNetworkAccessManager>>(
      "fundamentals::SharedQtPtr<QNetworkAccessManager>");
  qRegisterMetaType<fundamentals::Optional<BytesPerSecond>>(
      "tavrel::fundamentals::Optional< tavrel::http::BytesPerSecond>");
  qRegisterMetaType<fundamentals::Optional<BytesPerSecond>>("fundamentals::Optional< tavrel::http::BytesPerSecond>");
  qRegisterMetaType<internals::RequestContext>("tavrel::http::internals::RequestContext");
  qRegisterMetaType<internals::RequestContext>("http::internals::RequestContext");
  qRegisterMetaType<internals::RequestContext>("internals::RequestContext");
  qRegisterMetaType<AuthenticationTokens>("tavrel::http::AuthenticationTokens");
  qRegisterMetaType<AuthenticationTokens>("http::AuthenticationTokens");
}

}  // namespace tavrel::http
