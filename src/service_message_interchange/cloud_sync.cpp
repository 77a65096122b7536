#include "service_message_interchange/cloud_sync.h"

#include <array>
#include <string_view>

namespace tavrel::service_message_interchange {

bool isSyncResultSuccess(CloudSyncResult result) { return result == CloudSyncResult::Success; }
bool isSyncResultDisabled(CloudSyncResult result) { return result == CloudSyncResult::SyncDisabled; }
bool isSyncResultFailure(CloudSyncResult result) {
  return !isSyncResultSuccess(result) && !isSyncResultDisabled(result);
}
bool isSyncResultAborted(CloudSyncResult result) { return result == CloudSyncResult::Aborted; }
bool isSyncFull(std::uint32_t synchronizationModifierFlags) { return (synchronizationModifierFlags & 3u) == 0; }

}  // namespace tavrel::service_message_interchange

namespace tavrel::fundamentals::enum_traits {

namespace {
using service_message_interchange::CloudSyncConflictResolution;
using service_message_interchange::CloudSyncContext;
using service_message_interchange::CloudSyncResult;
using service_message_interchange::QuotaExceededResponse;

constexpr std::array<std::string_view, 8> cloudSyncContextNames{"GameStart", "GameEnd",  "Install", "Uninstall",
                                                                "Repair",    "Periodic", "Backup",  "Retry"};
constexpr std::array<std::string_view, 14> cloudSyncResultNames{"Success",
                                                                "RequestFailed",
                                                                "UndefinedFailure",
                                                                "Conflict",
                                                                "SkippedActiveProcess",
                                                                "SyncDisabled",
                                                                "NoInstallationId",
                                                                "TimeOut",
                                                                "SkippedLoggedOut",
                                                                "Aborted",
                                                                "NotEnoughDiskSpace",
                                                                "QuotaExceeded",
                                                                "CommunicationServiceDisconnected",
                                                                "SyncAlreadyInProgress"};
constexpr std::array<std::string_view, 3> conflictResolutionNames{"local", "cloud", "ignore"};
constexpr std::array<std::string_view, 3> quotaResponseNames{"cancelUninstall", "uninstallAnyway", "cancelSync"};
}  // namespace

std::string EnumTraits<CloudSyncContext>::toValueName(const CloudSyncContext& value) {
  return nameInSequence("CloudSyncContext", cloudSyncContextNames, value);
}
Optional<CloudSyncContext> EnumTraits<CloudSyncContext>::tryFromValueName(const std::string& name) {
  return findInSequence<CloudSyncContext>(cloudSyncContextNames, name);
}

std::string EnumTraits<CloudSyncResult>::toValueName(const CloudSyncResult& value) {
  return nameInSequence("CloudSyncResult", cloudSyncResultNames, value);
}

std::string EnumTraits<CloudSyncConflictResolution>::toValueName(const CloudSyncConflictResolution& value) {
  return nameInSequence("CloudSyncConflictResolution", conflictResolutionNames, value);
}
Optional<CloudSyncConflictResolution> EnumTraits<CloudSyncConflictResolution>::tryFromValueName(
    const std::string& name) {
  return findInSequence<CloudSyncConflictResolution>(conflictResolutionNames, name);
}

std::string EnumTraits<QuotaExceededResponse>::toValueName(const QuotaExceededResponse& value) {
  return nameInSequence("QuotaExceededResponse", quotaResponseNames, value);
}
Optional<QuotaExceededResponse> EnumTraits<QuotaExceededResponse>::tryFromValueName(const std::string& name) {
  return findInSequence<QuotaExceededResponse>(quotaResponseNames, name);
}

}  // namespace tavrel::fundamentals::enum_traits
