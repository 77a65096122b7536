#include "scheduling/job_state_monitor.h"

#include <Poco/Delegate.h>
#include <gtest/gtest.h>

#include "communication/action_publisher.h"
#include "communication/message_queues.h"
#include "scheduling/tests/scheduling_test_support.h"

namespace tavrel::scheduling {
namespace {

using fundamentals::ProductId;

std::shared_ptr<JobPresentationData> job(std::uint32_t id, const std::string& product, JobType type, JobState state,
                                         ProductOperationPhase phase = ProductOperationPhase::None) {
  auto data = std::make_shared<JobPresentationData>();
  data->jobId = id;
  data->productId = ProductId(product);
  data->jobType = type;
  data->jobState = state;
  data->progress.syncPhase = phase;
  return data;
}

// Publishes on the bus and records what the monitor announced and logged.
class JobStateMonitorTest : public testing_support::SchedulingTest {
protected:
  JobStateMonitorTest() {
    monitor_.jobStateChanged += Poco::delegate(this, &JobStateMonitorTest::onState);
    monitor_.jobPhaseChanged += Poco::delegate(this, &JobStateMonitorTest::onPhase);
    queue_ = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
    publish({});
    publishPause({});
    clear();
  }
  ~JobStateMonitorTest() override {
    monitor_.jobStateChanged -= Poco::delegate(this, &JobStateMonitorTest::onState);
    monitor_.jobPhaseChanged -= Poco::delegate(this, &JobStateMonitorTest::onPhase);
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
  }

  void publish(JobQueueStateChanged::Jobs jobs) {
    publisher_.publishAction<JobQueueStateChanged>(std::move(jobs));
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }
  void publishPause(fundamentals::PauseState state) {
    publisher_.publishAction<JobPauseStateChangedAction>(std::move(state));
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }
  void clear() {
    stateChanges_.clear();
    phaseChanges_.clear();
    while (queue_->tryPop()) {}
  }
  std::vector<fundamentals::GameReleaseKey> messages() {
    std::vector<fundamentals::GameReleaseKey> keys;
    while (auto event = queue_->tryPop()) {
      EXPECT_EQ(std::set{client_base::GameDataChangedReason::AvailableOperationsChanged}, event->reasons);
      keys.insert(keys.end(), event->keys.begin(), event->keys.end());
    }
    return keys;
  }

  void onState(const void*, const ProductId& id) {
    // Subscribers may query the monitor: its lock is not held.
    monitor_.scheduledJobChangesProduct(id);
    stateChanges_.push_back(id);
  }
  void onPhase(const void*, const ProductId& id) { phaseChanges_.push_back(id); }

  JobStateMonitor& monitor_ = JobStateMonitor::Instance();
  communication::ActionPublisher publisher_;
  std::shared_ptr<fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>> queue_;
  std::vector<ProductId> stateChanges_;
  std::vector<ProductId> phaseChanges_;
};

TEST_F(JobStateMonitorTest, AJobIsFollowedFromStartThroughPhaseChangesToCompletion) {
  const ProductId game("1207658924");
  publish(
      {job(7, "1207658924", JobType::ProductInstall, JobState::Running, ProductOperationPhase::AllocatingDiskSpace)});
  EXPECT_EQ(std::vector{game}, stateChanges_);
  EXPECT_TRUE(phaseChanges_.empty());
  EXPECT_EQ(std::vector{fundamentals::GameReleaseKey(game)}, messages());
  ASSERT_TRUE(monitor_.activeProductJobIdForGame(game));
  EXPECT_EQ(7u, monitor_.activeProductJobIdForGame(game)->jobId);
  EXPECT_TRUE(monitor_.scheduledJobChangesProduct(game));
  clear();

  publish({job(7, "1207658924", JobType::ProductInstall, JobState::Running, ProductOperationPhase::DownloadingFiles)});
  EXPECT_TRUE(stateChanges_.empty());
  EXPECT_EQ(std::vector{game}, phaseChanges_);
  EXPECT_EQ(1u, messages().size());
  EXPECT_EQ(ProductOperationPhase::DownloadingFiles, monitor_.activeProductJobIdForGame(game)->progress.syncPhase);
  clear();

  publish({job(7, "1207658924", JobType::ProductInstall, JobState::Running, ProductOperationPhase::DownloadingFiles)});
  EXPECT_TRUE(stateChanges_.empty());
  EXPECT_TRUE(phaseChanges_.empty());
  EXPECT_TRUE(messages().empty());

  publish({job(7, "1207658924", JobType::ProductInstall, JobState::Completed)});
  EXPECT_EQ(std::vector{game}, stateChanges_);
  // A phase change logs nothing; an appearing and a vanishing job log one line each.
  const std::string logs = logsSinceStart();
  const std::string started =
      "JobStateMonitor changing sync job for game 1207658924 state from None to Running; job id 7";
  const std::string ended =
      "JobStateMonitor changing sync job for game 1207658924 state from Running to None; job id 7";
  const auto first = logs.find("JobStateMonitor changing");
  ASSERT_NE(std::string::npos, first) << logs;
  EXPECT_EQ(first, logs.find(started));
  EXPECT_EQ(logs.find("JobStateMonitor changing", first + 1), logs.find(ended));
  EXPECT_NE(std::string::npos, logs.find(ended)) << logs;
  EXPECT_EQ(1u, messages().size());
  EXPECT_FALSE(monitor_.activeProductJobIdForGame(game));
  EXPECT_FALSE(monitor_.scheduledJobChangesProduct(game));
  EXPECT_EQ(1u, monitor_.getRecentJobList().size());
}

TEST_F(JobStateMonitorTest, OnlyTrackedTypesAndStatesAreFollowedAndTheFirstJobOfAProductWins) {
  publish({job(1, "10", JobType::ExtrasDownload, JobState::Running),
           job(2, "11", JobType::CloudSavesBackup, JobState::Scheduled),
           job(3, "12", JobType::ProductUpdate, JobState::Failed),
           job(4, "13", JobType::GameActivation, JobState::Deleting),
           job(5, "13", JobType::ProductInstall, JobState::Running)});
  // Each tracked job is compared with the previous snapshot, so the product is announced per job.
  EXPECT_EQ((std::vector{ProductId("13"), ProductId("13")}), stateChanges_);
  EXPECT_EQ(5u, monitor_.getRecentJobList().size());
  for (const char* untracked : {"10", "11", "12"})
    EXPECT_FALSE(monitor_.activeProductJobIdForGame(ProductId(untracked)));
  const auto tracked = monitor_.activeProductJobIdForGame(ProductId("13"));
  ASSERT_TRUE(tracked);
  EXPECT_EQ(4u, tracked->jobId);
  EXPECT_EQ(JobType::GameActivation, tracked->type);
  clear();

  // A job that becomes untracked goes away like a finished one.
  publish({job(4, "13", JobType::GameActivation, JobState::Removed)});
  EXPECT_EQ(std::vector{ProductId("13")}, stateChanges_);
  EXPECT_FALSE(monitor_.scheduledJobChangesProduct(ProductId("13")));
}

TEST_F(JobStateMonitorTest, PauseStateFollowsTheLatestAction) {
  EXPECT_FALSE(monitor_.areJobsPaused());
  fundamentals::PauseState paused;
  paused.reasons.insert(fundamentals::PauseReason{});
  publishPause(paused);
  EXPECT_TRUE(monitor_.areJobsPaused());
  publishPause({});
  EXPECT_FALSE(monitor_.areJobsPaused());
}

TEST(ProductOperationPhaseTest, WeakValuesMapBothWays) {
  EXPECT_EQ(ProductOperationPhase::ScanningInstalledFiles, toProductOperationPhase(7));
  EXPECT_EQ(ProductOperationPhase::ApplyingDiffPatches, toProductOperationPhase(16));
  EXPECT_EQ(11, toWeak(ProductOperationPhase::MovingFiles));
  for (const std::int32_t weak : {2, 6, 18, -1}) {
    try {
      toProductOperationPhase(weak);
      ADD_FAILURE() << weak;
    } catch (const std::logic_error& error) {
      EXPECT_EQ("Unrecognised ProductOperationPhase, " + std::to_string(weak) + ", to enumeration mapping.",
                std::string(error.what()));
    }
  }
  EXPECT_THROW(toWeak(static_cast<ProductOperationPhase>(13)), std::logic_error);
  EXPECT_EQ("DownloadingFiles", fmt::format("{}", ProductOperationPhase::DownloadingFiles));
  EXPECT_EQ("Deleting", fmt::format("{}", JobState::Deleting));
  try {
    static_cast<void>(fmt::format("{}", static_cast<JobState>(7)));
    ADD_FAILURE();
  } catch (const std::logic_error& error) {
    EXPECT_EQ("Unrecognised conversion of the strong enumeration type JobState(7) to its weak type mapping.",
              std::string(error.what()));
  }
}

}  // namespace
}  // namespace tavrel::scheduling
