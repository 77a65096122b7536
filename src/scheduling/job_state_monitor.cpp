#include "scheduling/job_state_monitor.h"

#include "communication/message_queues.h"
#include "fundamentals/game_release_key.h"
#include "service_library/logger.h"

namespace tavrel::scheduling {

namespace {

using service_library::Logger;

bool isTrackedType(JobType type) {
  return type == JobType::LegacyProductSync || type == JobType::GameActivation || type == JobType::ProductInstall ||
         type == JobType::ProductUpdate;
}

bool isTrackedState(JobState state) {
  return state == JobState::Scheduled || state == JobState::Running || state == JobState::Stopping ||
         state == JobState::Deleting;
}

}  // namespace

JobStateMonitor::JobStateMonitor() = default;

JobStateMonitor::~JobStateMonitor() = default;

fundamentals::Optional<JobIdStateType> JobStateMonitor::activeProductJobIdForGame(
    const fundamentals::ProductId& productId) const {
  std::lock_guard lock(mutex_);
  const auto entry = productJobs_.find(productId);
  if (entry == productJobs_.end() || !isTrackedState(entry->second.state)) return fundamentals::nullopt;
  return entry->second;
}

bool JobStateMonitor::scheduledJobChangesProduct(const fundamentals::ProductId& productId) const {
  std::lock_guard lock(mutex_);
  const auto entry = productJobs_.find(productId);
  return entry != productJobs_.end() && isTrackedState(entry->second.state) && isTrackedType(entry->second.type);
}

JobQueueStateChanged::Jobs JobStateMonitor::getRecentJobList() const {
  std::lock_guard lock(mutex_);
  return recentJobList_;
}

bool JobStateMonitor::areJobsPaused() const {
  std::lock_guard lock(mutex_);
  return pauseState_.isSet();
}

void JobStateMonitor::handleAction(const communication::Action& action) {
  action.execute(static_cast<communication::ActionVisitor&>(*this));
}

void JobStateMonitor::visit(const JobQueueStateChanged& action) {
  std::map<fundamentals::ProductId, JobIdStateType> previous;
  {
    std::lock_guard lock(mutex_);
    recentJobList_ = action.jobs();
    previous.swap(productJobs_);
  }
  for (const auto& job : action.jobs()) {
    if (!job || !isTrackedType(job->jobType) || !isTrackedState(job->jobState)) continue;
    const Change change = checkForChanges(previous, *job);
    {
      std::lock_guard lock(mutex_);
      productJobs_.try_emplace(job->productId, JobIdStateType{job->jobId, job->jobState, job->jobType, job->progress});
    }
    if (change == Change::State) announce(jobStateChanged, job->productId);
    if (change == Change::Phase) announce(jobPhaseChanged, job->productId);
  }
  lookForMissingJobs(previous);
}

void JobStateMonitor::visit(const JobPauseStateChangedAction& action) {
  std::lock_guard lock(mutex_);
  pauseState_ = action.pauseState();
}

JobStateMonitor::Change JobStateMonitor::checkForChanges(
    const std::map<fundamentals::ProductId, JobIdStateType>& previous, const JobPresentationData& job) const {
  const auto entry = previous.find(job.productId);
  if (entry == previous.end()) {
    Logger::Debug("JobStateMonitor changing sync job for game {} state from {} to {}; job id {}", job.productId, "None",
                  job.jobState, job.jobId);
    return Change::State;
  }
  if (entry->second.state == job.jobState) {
    return entry->second.progress.syncPhase == job.progress.syncPhase ? Change::None : Change::Phase;
  }
  Logger::Debug("JobStateMonitor changing sync job for game {} state from {} to {}; job id {}", job.productId,
                entry->second.state, job.jobState, job.jobId);
  return Change::State;
}

void JobStateMonitor::lookForMissingJobs(const std::map<fundamentals::ProductId, JobIdStateType>& previous) {
  std::unique_lock lock(mutex_);
  for (const auto& [productId, job] : previous) {
    if (productJobs_.contains(productId)) continue;
    Logger::Debug("JobStateMonitor changing sync job for game {} state from {} to None; job id {}", productId,
                  job.state, job.jobId);
    lock.unlock();
    announce(jobStateChanged, productId);
    lock.lock();
  }
}

void JobStateMonitor::announce(Poco::BasicEvent<const fundamentals::ProductId>& event,
                               const fundamentals::ProductId& productId) {
  event.notify(this, productId);
  communication::message_queues::pushAvailableOperationsGameDataChangedForGrk(fundamentals::GameReleaseKey(productId));
}

}  // namespace tavrel::scheduling
