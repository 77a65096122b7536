#pragma once
// The process-wide registry of bus monitors, bound to the one thread that owns the bus.
//
// Monitors register themselves when they are built. Publishers push calls; the owner thread's
// main loop drains them with `serviceCalls`, which offers each call, in push order, to every
// registered monitor in registration order. Every operation but `postFromAnyThread` from another
// thread than the owner (the first thread that used the registry) logs a critical line and throws
// `error_handling::UndefinedBehaviorError`.
//
//   class LanguageWatcher : public ActionMonitor, ActionVisitor {
//     void handleAction(const Action& action) override { action.execute(*this); }
//   };
//   LanguageWatcher watcher;                       // registered
//   publisher.publishAction(std::make_unique<ClientLanguageChangedAction>("de-DE"));
//   ClientMonitorRegistry::Instance().serviceCalls();  // watcher sees the action

#include <deque>
#include <functional>
#include <list>
#include <mutex>

#include "threads/thread_guard.h"

namespace tavrel::communication {

class Action;
class AbstractMonitor;

class ClientMonitorRegistry {
public:
  using Call = std::function<void(AbstractMonitor*)>;

  // Created by the first use, which binds it to the calling thread.
  static ClientMonitorRegistry& Instance();

  ClientMonitorRegistry(const ClientMonitorRegistry&) = delete;
  ClientMonitorRegistry& operator=(const ClientMonitorRegistry&) = delete;
  virtual ~ClientMonitorRegistry();

  void registerMonitor(AbstractMonitor* monitor);
  // Takes effect during the next drain: the monitor is skipped from now on and removed at its end.
  void unregisterMonitor(AbstractMonitor* monitor);
  // Queues a call for the next drain.
  void push(Call call);
  // The one operation allowed on any thread: queues a call for the owner's next drain, after the
  // calls already posted.
  void postFromAnyThread(Call call);
  // Delivers every queued call, including those pushed while it runs. A handler that throws is
  // logged, and the call still goes to the monitors after it.
  void serviceCalls();

private:
  ClientMonitorRegistry();

  static void offer(const Call& call, AbstractMonitor* monitor);
  // Moves the calls posted from other threads behind the queued ones.
  void adoptPostedCalls();

  // An unregistered monitor keeps its entry, marked, until the drain ends, so that a walk never
  // follows a freed node. Marking the entry rather than remembering the address lets a new
  // monitor built at a freed monitor's address register normally.
  struct Entry {
    AbstractMonitor* monitor;
    bool unregistered;
  };

  std::deque<Call> calls_;
  std::mutex postedMutex_;
  std::deque<Call> posted_;
  threads::ThreadGuard guard_;
  std::list<Entry> monitors_;
};

// Base of every bus listener: registered for its whole life. Interfaces derive from it
// virtually, so that an object listening in several ways is registered once.
class AbstractMonitor {
public:
  AbstractMonitor();
  AbstractMonitor(const AbstractMonitor&) = delete;
  AbstractMonitor& operator=(const AbstractMonitor&) = delete;
  virtual ~AbstractMonitor();
};

// Receives every published action on the owner thread. Keep a `clone()` of an action that is
// needed after the handler returns or on another thread.
class ActionMonitor : public virtual AbstractMonitor {
public:
  virtual void handleAction(const Action& action) = 0;
};

}  // namespace tavrel::communication
