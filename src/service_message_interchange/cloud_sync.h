#pragma once
// How the client speaks about a cloud-save synchronisation: how it ended, the user's answers to a
// conflict or to a full quota, and the tests of a result. Every enumeration has its text names
// (`EnumTraits`), which the pages also use for the user's answers.
//
//   if (isSyncResultFailure(result)) Logger::Warning("Cloud sync failed: {}", result);
//   auto answer = EnumTraits<CloudSyncConflictResolution>::tryFromValueName("cloud");

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"
#include "service_message_interchange/cloud_sync_actions.h"

namespace tavrel::service_message_interchange {

enum class CloudSyncResult : std::uint8_t {
  Success = 0,
  RequestFailed = 1,
  UndefinedFailure = 2,
  Conflict = 3,
  SkippedActiveProcess = 4,
  SyncDisabled = 5,
  NoInstallationId = 6,
  TimeOut = 7,
  SkippedLoggedOut = 8,
  Aborted = 9,
  NotEnoughDiskSpace = 10,
  QuotaExceeded = 11,
  CommunicationServiceDisconnected = 12,
  SyncAlreadyInProgress = 13,
};

enum class CloudSyncConflictResolution : std::int32_t { Local = 0, Cloud = 1, Ignore = 2 };

enum class QuotaExceededResponse : std::uint8_t { CancelUninstall = 0, UninstallAnyway = 1, CancelSync = 2 };

using ConflictDetails = ShowCloudSyncConflictAction::ConflictDetails;
using QuotaExceededDetails = ShowCloudSyncQuotaExceededAction::QuotaExceededDetails;

bool isSyncResultSuccess(CloudSyncResult result);
bool isSyncResultDisabled(CloudSyncResult result);
// Every result but Success and SyncDisabled.
bool isSyncResultFailure(CloudSyncResult result);
bool isSyncResultAborted(CloudSyncResult result);
// Neither "do not pull" (1) nor "do not push" (2) among the synchronisation modifier flags.
bool isSyncFull(std::uint32_t synchronizationModifierFlags);

}  // namespace tavrel::service_message_interchange

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::service_message_interchange::CloudSyncContext> {
  static std::string toValueName(const service_message_interchange::CloudSyncContext& value);
  static fundamentals::Optional<service_message_interchange::CloudSyncContext> tryFromValueName(
      const std::string& name);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::service_message_interchange::CloudSyncResult> {
  static std::string toValueName(const service_message_interchange::CloudSyncResult& value);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::service_message_interchange::CloudSyncConflictResolution> {
  static std::string toValueName(const service_message_interchange::CloudSyncConflictResolution& value);
  static fundamentals::Optional<service_message_interchange::CloudSyncConflictResolution> tryFromValueName(
      const std::string& name);
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::service_message_interchange::QuotaExceededResponse> {
  static std::string toValueName(const service_message_interchange::QuotaExceededResponse& value);
  static fundamentals::Optional<service_message_interchange::QuotaExceededResponse> tryFromValueName(
      const std::string& name);
};
