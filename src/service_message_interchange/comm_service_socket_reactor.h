#pragma once
// `CommServiceSocketReactor`: watches the communication-service connection's socket on a thread
// of its own ("Comm Service Socket Reactor") and turns what the system reports into signals:
// the socket failed, the peer closed it, bytes can be read, bytes can be written. The signals
// run on the reactor thread; every report first takes the connection's lock (at most 1 s, else
// the report is dropped and comes again on the next poll).
//
//   CommServiceSocketReactor reactor(connectionLock, socket);
//   QObject::connect(&reactor, &CommServiceSocketReactor::socketReadable, ..., Qt::DirectConnection);
//   reactor.start();
//   reactor.enableSocketWritableNotificationOnce();   // one socketWritable when it can write
//   reactor.stop();                                    // never from the reactor thread

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>

#include <Poco/AutoPtr.h>
#include <Poco/NObserver.h>
#include <Poco/Net/SocketNotification.h>

namespace Poco {
class Thread;
}
namespace Poco::Net {
class SocketReactor;
class StreamSocket;
}  // namespace Poco::Net

namespace tavrel::service_message_interchange::internals {

class CommServiceSocketReactor : public QObject {
  Q_OBJECT

public:
  CommServiceSocketReactor(std::recursive_timed_mutex& connectionLock, Poco::Net::StreamSocket& socket);
  ~CommServiceSocketReactor() override;

  void start();
  void stop();
  bool isRunning() const { return !stopped_; }
  // False (after an error line) when no reactor runs.
  bool enableSocketWritableNotificationOnce();
  void addEventHandlers();
  void removeEventHandlers();

signals:
  void socketClosed();
  void socketError();
  void socketReadable();
  void socketWritable();

private:
  void onSocketError(const Poco::AutoPtr<Poco::Net::ErrorNotification>& notification);
  void onSocketReadable(const Poco::AutoPtr<Poco::Net::ReadableNotification>& notification);
  void onSocketWritable(const Poco::AutoPtr<Poco::Net::WritableNotification>& notification);
  void removeHandlersLocked();

  std::recursive_timed_mutex& connectionLock_;
  Poco::Net::StreamSocket& socket_;
  std::atomic<bool> stopped_{true};
  Poco::NObserver<CommServiceSocketReactor, Poco::Net::ErrorNotification> errorObserver_;
  Poco::NObserver<CommServiceSocketReactor, Poco::Net::ReadableNotification> readableObserver_;
  Poco::NObserver<CommServiceSocketReactor, Poco::Net::WritableNotification> writableObserver_;
  std::recursive_timed_mutex reactorLock_;
  std::unique_ptr<Poco::Net::SocketReactor> reactor_;
  std::unique_ptr<Poco::Thread> thread_;
};

}  // namespace tavrel::service_message_interchange::internals
