#include <gtest/gtest.h>

#include "service_message_interchange/cloud_sync.h"

namespace tavrel::service_message_interchange {
namespace {

using fundamentals::enum_traits::EnumTraits;

TEST(CloudSync, ResultTests) {
  EXPECT_TRUE(isSyncResultSuccess(CloudSyncResult::Success));
  EXPECT_FALSE(isSyncResultFailure(CloudSyncResult::Success));
  EXPECT_FALSE(isSyncResultFailure(CloudSyncResult::SyncDisabled));
  EXPECT_TRUE(isSyncResultDisabled(CloudSyncResult::SyncDisabled));
  EXPECT_TRUE(isSyncResultFailure(CloudSyncResult::Aborted));
  EXPECT_TRUE(isSyncResultAborted(CloudSyncResult::Aborted));
  EXPECT_TRUE(isSyncResultFailure(CloudSyncResult::CommunicationServiceDisconnected));
  EXPECT_TRUE(isSyncFull(4));
  EXPECT_TRUE(isSyncFull(0));
  EXPECT_FALSE(isSyncFull(3));
  EXPECT_FALSE(isSyncFull(1 | 8));
}

TEST(CloudSync, NamesAreExactAndNumbersOutsideTheTablesThrow) {
  EXPECT_EQ(EnumTraits<CloudSyncResult>::toValueName(CloudSyncResult::SyncAlreadyInProgress), "SyncAlreadyInProgress");
  EXPECT_EQ(EnumTraits<CloudSyncContext>::toValueName(CloudSyncContext::Retry), "Retry");
  EXPECT_EQ(EnumTraits<CloudSyncContext>::tryFromValueName("Backup"), CloudSyncContext::Backup);
  EXPECT_EQ(EnumTraits<CloudSyncConflictResolution>::tryFromValueName("Local"), fundamentals::nullopt);
  EXPECT_EQ(EnumTraits<CloudSyncConflictResolution>::tryFromValueName("ignore"), CloudSyncConflictResolution::Ignore);
  EXPECT_EQ(EnumTraits<QuotaExceededResponse>::tryFromValueName("cancelSync"), QuotaExceededResponse::CancelSync);
  try {
    EnumTraits<CloudSyncContext>::toValueName(static_cast<CloudSyncContext>(8));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(
        error.what(),
        "Unrecognised conversion of the strong enumeration type CloudSyncContext(8) to its weak type mapping.");
  }
  EXPECT_THROW(EnumTraits<CloudSyncResult>::toValueName(static_cast<CloudSyncResult>(14)), std::logic_error);
}

TEST(CloudSync, ClonedQuotaActionKeepsItsEmptyMembers) {
  const ShowCloudSyncQuotaExceededAction action(fundamentals::GameReleaseKey("zarn_1"), CloudSyncContext::Install,
                                                fundamentals::nullopt, fundamentals::nullopt);
  const auto clone = action.clone();
  const auto& copy = dynamic_cast<const ShowCloudSyncQuotaExceededAction&>(*clone);
  EXPECT_EQ(copy.context(), CloudSyncContext::Install);
  EXPECT_FALSE(copy.lastCloudSyncSuccess());
  EXPECT_FALSE(copy.quotaExceededDetails());
}

}  // namespace
}  // namespace tavrel::service_message_interchange
