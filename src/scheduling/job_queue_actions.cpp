#include "scheduling/job_queue_actions.h"

namespace tavrel::scheduling {

JobPauseStateChangedAction::JobPauseStateChangedAction(fundamentals::PauseState pauseState)
    : pauseState_(std::move(pauseState)) {}

void JobPauseStateChangedAction::execute(communication::ActionVisitor& visitor) const { visitor.visit(*this); }

std::unique_ptr<communication::Action> JobPauseStateChangedAction::clone() const {
  return std::make_unique<JobPauseStateChangedAction>(pauseState_);
}

JobQueueStateChanged::JobQueueStateChanged(Jobs jobs) : jobs_(std::move(jobs)) {}

void JobQueueStateChanged::execute(communication::ActionVisitor& visitor) const { visitor.visit(*this); }

std::unique_ptr<communication::Action> JobQueueStateChanged::clone() const {
  return std::make_unique<JobQueueStateChanged>(jobs_);
}

TotalJobProgressChangedAction::TotalJobProgressChangedAction(double progress) : progress_(progress) {}

void TotalJobProgressChangedAction::execute(communication::ActionVisitor& visitor) const { visitor.visit(*this); }

std::unique_ptr<communication::Action> TotalJobProgressChangedAction::clone() const {
  return std::make_unique<TotalJobProgressChangedAction>(progress_);
}

}  // namespace tavrel::scheduling
