#pragma once
// `JobStateMonitor` turns the job queue's snapshots on the action bus into per-product
// knowledge: for every product with a tracked job (an install, update, activation or legacy
// sync that is scheduled, running, stopping or deleting) it keeps the job's id, state, type and
// progress, and whenever such a job appears, changes state or sync phase, or goes away, it fires
// an event and queues an "available operations changed" game-data message for the product.
// It also keeps the latest job list and pause state for the pages that show them.
//
//   auto& monitor = JobStateMonitor::Instance();      // first use on the action bus's thread
//   monitor.jobStateChanged += Poco::delegate(&page, &DownloadsPage::onJobStateChanged);
//   if (auto job = monitor.activeProductJobIdForGame(productId); job && job->state == JobState::Running) ...
//
// Visits run on the bus's owner thread; queries may come from any thread. Events fire without
// the monitor's lock held, so subscribers may query the monitor.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <Poco/BasicEvent.h>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/optional.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/product_id.h"
#include "fundamentals/singleton.h"
#include "scheduling/job_presentation_data.h"
#include "scheduling/job_queue_actions.h"

namespace tavrel::scheduling {

// The tracked job of one product.
struct JobIdStateType {
  std::uint32_t jobId = 0;
  JobState state = JobState::Scheduled;
  JobType type = JobType::ProductInstall;
  JobProgress progress;
};

class JobStateMonitorInterface {
public:
  virtual ~JobStateMonitorInterface() = default;
  virtual bool scheduledJobChangesProduct(const fundamentals::ProductId& productId) const = 0;
};

class JobStateMonitor : public JobStateMonitorInterface,
                        public communication::ActionMonitor,
                        private fundamentals::Singleton<JobStateMonitor, std::mutex>,
                        private communication::ActionVisitor {
  friend class fundamentals::Singleton<JobStateMonitor, std::mutex>;

public:
  using fundamentals::Singleton<JobStateMonitor, std::mutex>::Instance;

  ~JobStateMonitor() override;

  // A product whose tracked job was added, changed state or went away.
  Poco::BasicEvent<const fundamentals::ProductId> jobStateChanged;
  // A product whose tracked job kept its state but changed its sync phase.
  Poco::BasicEvent<const fundamentals::ProductId> jobPhaseChanged;

  fundamentals::Optional<JobIdStateType> activeProductJobIdForGame(const fundamentals::ProductId& productId) const;
  bool scheduledJobChangesProduct(const fundamentals::ProductId& productId) const override;
  // The whole list of the latest snapshot, untracked jobs included.
  JobQueueStateChanged::Jobs getRecentJobList() const;
  bool areJobsPaused() const;

  void handleAction(const communication::Action& action) override;

private:
  enum class Change { None, State, Phase };

  JobStateMonitor();

  void visit(const JobQueueStateChanged& action) override;
  void visit(const JobPauseStateChangedAction& action) override;

  Change checkForChanges(const std::map<fundamentals::ProductId, JobIdStateType>& previous,
                         const JobPresentationData& job) const;
  void lookForMissingJobs(const std::map<fundamentals::ProductId, JobIdStateType>& previous);
  void announce(Poco::BasicEvent<const fundamentals::ProductId>& event, const fundamentals::ProductId& productId);

  mutable std::mutex mutex_;
  std::map<fundamentals::ProductId, JobIdStateType> productJobs_;
  JobQueueStateChanged::Jobs recentJobList_;
  fundamentals::PauseState pauseState_;
};

}  // namespace tavrel::scheduling
