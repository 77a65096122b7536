#pragma once
// Owning pointers to Qt objects that hand the object to Qt's deferred deletion (`deleteLater`)
// instead of deleting it at once, so that an object with signals still queued for it, or one
// owned by another thread's event loop, is deleted safely.
//
//   UniqueQtPtr<QNetworkReply> reply(manager.get(request));
//   SharedQtPtr<QNetworkAccessManager> manager = makeSharedQtPtr<QNetworkAccessManager>();

#include <memory>
#include <utility>

#include <QObject>

namespace tavrel::fundamentals {

struct QtDeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};

template <typename T>
using UniqueQtPtr = std::unique_ptr<T, QtDeleteLater>;

template <typename T>
using SharedQtPtr = std::shared_ptr<T>;

template <typename T, typename... Arguments>
SharedQtPtr<T> makeSharedQtPtr(Arguments&&... arguments) {
  return SharedQtPtr<T>(new T(std::forward<Arguments>(arguments)...), QtDeleteLater{});
}

}  // namespace tavrel::fundamentals
