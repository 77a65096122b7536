#pragma once
// Actions are the immutable messages of the client's action bus; visitors tell them apart.
//
// A concrete action calls the visitor's overload for its own type in `execute` and copies
// itself in `clone`. A component overrides only the `visit` overloads of the actions it
// handles; the others do nothing.
//
//   class JobWatcher : public ActionVisitor {
//     void visit(const scheduling::JobQueueStateChanged& action) override { show(action.jobs()); }
//   };
//   action.execute(watcher);

#include <memory>

namespace tavrel::scheduling {
class JobPauseStateChangedAction;
class JobQueueStateChanged;
class TotalJobProgressChangedAction;
}  // namespace tavrel::scheduling

namespace tavrel::statistics {
class FetchHistogramStatisticsAction;
class SendHistogramStatisticsAction;
class HistogramStatisticsFetchedAction;
}  // namespace tavrel::statistics

namespace tavrel::communication {

class ActionVisitor;

class Action {
public:
  virtual ~Action();
  virtual void execute(ActionVisitor& visitor) const = 0;
  virtual std::unique_ptr<Action> clone() const = 0;
};

class ActionVisitor {
public:
  virtual ~ActionVisitor();

  virtual void visit(const statistics::HistogramStatisticsFetchedAction& action);
  virtual void visit(const statistics::SendHistogramStatisticsAction& action);
  virtual void visit(const statistics::FetchHistogramStatisticsAction& action);
  virtual void visit(const scheduling::JobPauseStateChangedAction& action);
  virtual void visit(const scheduling::JobQueueStateChanged& action);
  virtual void visit(const scheduling::TotalJobProgressChangedAction& action);
};

}  // namespace tavrel::communication
