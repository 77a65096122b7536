#include "service_message_interchange/comm_service_socket_reactor.h"

#include <Poco/Net/SocketReactor.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Thread.h>

#include <chrono>

#include "service_library/logger.h"

namespace tavrel::service_message_interchange::internals {

using service_library::Logger;

namespace {
constexpr std::chrono::seconds reactorLockWait{1};
}

CommServiceSocketReactor::CommServiceSocketReactor(std::recursive_timed_mutex& connectionLock,
                                                   Poco::Net::StreamSocket& socket)
    : connectionLock_(connectionLock),
      socket_(socket),
      errorObserver_(*this, &CommServiceSocketReactor::onSocketError),
      readableObserver_(*this, &CommServiceSocketReactor::onSocketReadable),
      writableObserver_(*this, &CommServiceSocketReactor::onSocketWritable),
      thread_(std::make_unique<Poco::Thread>("Comm Service Socket Reactor")) {}

CommServiceSocketReactor::~CommServiceSocketReactor() {
  try {
    if (reactor_) stop();
  } catch (const std::exception& e) {
    Logger::Error("Stopping the Communication Service Socket Reactor failed: {}", e.what());
  }
}

void CommServiceSocketReactor::start() {
  std::lock_guard connectionGuard(connectionLock_);
  std::lock_guard reactorGuard(reactorLock_);
  reactor_ = std::make_unique<Poco::Net::SocketReactor>();
  thread_->start(*reactor_);
  reactor_->addEventHandler(socket_, errorObserver_);
  reactor_->addEventHandler(socket_, readableObserver_);
  stopped_ = false;
}

void CommServiceSocketReactor::stop() {
  Poco::Net::SocketReactor* running = nullptr;
  {
    std::lock_guard connectionGuard(connectionLock_);
    std::lock_guard reactorGuard(reactorLock_);
    Logger::Debug("Stopping Communication Service Socket Reactor.");
    stopped_ = true;
    if (!reactor_) {
      Logger::Warning("Trying to remove handlers from non-existing socket reactor!");
      return;
    }
    reactor_->removeEventHandler(socket_, errorObserver_);
    reactor_->removeEventHandler(socket_, readableObserver_);
    running = reactor_.get();
  }
  // Without the locks: a report still running may be waiting for one of them.
  running->stop();
  if (thread_->isRunning()) thread_->join();
  std::lock_guard reactorGuard(reactorLock_);
  reactor_.reset();
}

bool CommServiceSocketReactor::enableSocketWritableNotificationOnce() {
  std::lock_guard reactorGuard(reactorLock_);
  if (!reactor_) {
    Logger::Error("Trying to add a handler to non-existing socket reactor!");
    return false;
  }
  reactor_->addEventHandler(socket_, writableObserver_);
  return true;
}

void CommServiceSocketReactor::addEventHandlers() {
  std::lock_guard reactorGuard(reactorLock_);
  if (!reactor_) return;
  reactor_->addEventHandler(socket_, errorObserver_);
  reactor_->addEventHandler(socket_, readableObserver_);
}

void CommServiceSocketReactor::removeEventHandlers() {
  std::lock_guard reactorGuard(reactorLock_);
  removeHandlersLocked();
}

void CommServiceSocketReactor::removeHandlersLocked() {
  if (!reactor_) {
    Logger::Warning("Trying to remove handlers from non-existing socket reactor!");
    return;
  }
  reactor_->removeEventHandler(socket_, errorObserver_);
  reactor_->removeEventHandler(socket_, readableObserver_);
}

void CommServiceSocketReactor::onSocketError(const Poco::AutoPtr<Poco::Net::ErrorNotification>&) {
  if (stopped_) return;
  std::unique_lock connectionGuard(connectionLock_, std::defer_lock);
  if (!connectionGuard.try_lock_for(reactorLockWait)) return;
  removeEventHandlers();
  connectionGuard.unlock();
  Logger::Info("Communication Service socket error.");
  emit socketError();
}

void CommServiceSocketReactor::onSocketReadable(const Poco::AutoPtr<Poco::Net::ReadableNotification>&) {
  try {
    if (stopped_) return;
    std::unique_lock connectionGuard(connectionLock_, std::defer_lock);
    if (!connectionGuard.try_lock_for(reactorLockWait)) return;
    if (socket_.available() <= 0) {
      removeEventHandlers();
      connectionGuard.unlock();
      Logger::Info("Communication Service socket closed.");
      emit socketClosed();
      return;
    }
    connectionGuard.unlock();
    emit socketReadable();
  } catch (const std::exception& e) {
    Logger::Error("Unhandled exception in CommServiceSocketReactor::onSocketReadable: {}", e.what());
  }
}

void CommServiceSocketReactor::onSocketWritable(const Poco::AutoPtr<Poco::Net::WritableNotification>& notification) {
  if (stopped_) return;
  std::unique_lock connectionGuard(connectionLock_, std::defer_lock);
  if (!connectionGuard.try_lock_for(reactorLockWait)) return;
  notification->source().removeEventHandler(socket_, writableObserver_);
  connectionGuard.unlock();
  emit socketWritable();
}

}  // namespace tavrel::service_message_interchange::internals
