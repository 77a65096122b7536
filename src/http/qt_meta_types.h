#pragma once
// Makes the HTTP stack's values known to Qt's meta-type system, so that queued signals between
// its threads can carry them. Signatures may spell a type with or without its namespaces.
//
//   tavrel::fundamentals::registerQtMetaTypes();
//   tavrel::http::registerQtMetaTypes();          // before any HTTP thread starts

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "fundamentals/optional.h"
#include "fundamentals/qt_pointers.h"
#include "http/authentication_tokens.h"
#include "http/bytes_per_second.h"

namespace tavrel::http {

// Calling it again registers nothing new.
void registerQtMetaTypes();

}  // namespace tavrel::http

Q_DECLARE_METATYPE(tavrel::http::BytesPerSecond)
Q_DECLARE_METATYPE(tavrel::fundamentals::Optional<tavrel::http::BytesPerSecond>)
Q_DECLARE_METATYPE(tavrel::fundamentals::SharedQtPtr<QNetworkReply>)
Q_DECLARE_METATYPE(tavrel::fundamentals::SharedQtPtr<QNetworkAccessManager>)
Q_DECLARE_METATYPE(tavrel::http::AuthenticationTokens)
