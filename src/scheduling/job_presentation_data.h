#pragma once
// One product job of the job queue as the user interface shows it; `JobQueueStateChanged`
// carries the whole queue as shared records of this type.
//
//   auto job = std::make_shared<JobPresentationData>();
//   job->jobId = 7; job->jobType = JobType::ProductInstall; job->productId = ProductId("1207658924");
//   job->jobState = JobState::Running; job->progress.syncPhase = ProductOperationPhase::DownloadingFiles;

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"
#include "fundamentals/product_id.h"
#include "scheduling/job_state.h"

namespace tavrel::scheduling {

enum class JobType : std::int32_t {
  LegacyProductSync = 0,
  GameActivation = 1,
  ExtrasDownload = 2,
  ProductInstall = 3,
  ProductUpdate = 4,
  CloudSavesBackup = 5,
};

// How far a job has come; the sync phase is the phase of the running product operation.
struct JobProgress {
  double phaseProgress = 0.0;
  double overallProgress = 0.0;
  std::uint64_t doneBytes = 0;
  std::uint64_t totalBytes = 0;
  ProductOperationPhase syncPhase = ProductOperationPhase::None;

  friend bool operator==(const JobProgress&, const JobProgress&) = default;
};

struct JobPresentationData {
  std::uint32_t jobId = 0;
  JobType jobType = JobType::ProductInstall;
  fundamentals::ProductId productId;
  JobState jobState = JobState::Scheduled;
  JobProgress progress;
};

}  // namespace tavrel::scheduling

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<scheduling::JobType> {
  static std::string toValueName(const scheduling::JobType& type);
};

}  // namespace tavrel::fundamentals::enum_traits
