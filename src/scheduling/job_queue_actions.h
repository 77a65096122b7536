#pragma once
// The job queue's actions on the client's action bus: the pause reasons of product jobs, the
// jobs as the user interface shows them, and their overall progress.
//
//   publisher.publishAction<JobPauseStateChangedAction>(controller.pauseState());
//   void visit(const JobQueueStateChanged& action) override { show(action.jobs()); }

#include <memory>
#include <vector>

#include "communication/action.h"
#include "fundamentals/pause_signal.h"

namespace tavrel::scheduling {

// One product job as the user interface shows it; defined with the job queue.
struct JobPresentationData;

class JobPauseStateChangedAction : public communication::Action {
public:
  explicit JobPauseStateChangedAction(fundamentals::PauseState pauseState);
  void execute(communication::ActionVisitor& visitor) const override;
  std::unique_ptr<communication::Action> clone() const override;

  const fundamentals::PauseState& pauseState() const { return pauseState_; }

private:
  fundamentals::PauseState pauseState_;
};

class JobQueueStateChanged : public communication::Action {
public:
  using Jobs = std::vector<std::shared_ptr<JobPresentationData>>;

  explicit JobQueueStateChanged(Jobs jobs);
  void execute(communication::ActionVisitor& visitor) const override;
  // The clone has its own list; the job records are shared.
  std::unique_ptr<communication::Action> clone() const override;

  const Jobs& jobs() const { return jobs_; }

private:
  Jobs jobs_;
};

class TotalJobProgressChangedAction : public communication::Action {
public:
  explicit TotalJobProgressChangedAction(double progress);
  void execute(communication::ActionVisitor& visitor) const override;
  std::unique_ptr<communication::Action> clone() const override;

  double progress() const { return progress_; }

private:
  double progress_;
};

}  // namespace tavrel::scheduling
