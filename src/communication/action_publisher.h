#pragma once
// Publishing actions on the client's action bus.
//
// Components hold an `ActionPublisherInterface`, so that work running elsewhere (an action
// thread, for example) can give them a publisher of its own. `ActionPublisher` queues the action
// on the process-wide monitor registry; it must be called on the bus's owner thread.
//
//   publisher.publishAction(std::make_unique<scheduling::TotalJobProgressChangedAction>(0.5));
//   publisher.publishAction<scheduling::TotalJobProgressChangedAction>(0.5);

#include <memory>
#include <utility>

namespace tavrel::communication {

class Action;

class ActionPublisherInterface {
public:
  virtual ~ActionPublisherInterface() = default;
  virtual void publishAction(std::unique_ptr<Action> action) = 0;

  template <typename ConcreteAction, typename... Arguments>
  void publishAction(Arguments&&... arguments) {
    publishAction(std::make_unique<ConcreteAction>(std::forward<Arguments>(arguments)...));
  }
};

class ActionPublisher : public ActionPublisherInterface {
public:
  using ActionPublisherInterface::publishAction;
  // Every action monitor receives the same action object at the next drain.
  void publishAction(std::unique_ptr<Action> action) override;
};

// The same from any thread: for components that the bus's owner does not drive, such as the
// receivers of the communication service's requests.
class AnyThreadActionPublisher : public ActionPublisherInterface {
public:
  using ActionPublisherInterface::publishAction;
  void publishAction(std::unique_ptr<Action> action) override;
};

}  // namespace tavrel::communication
