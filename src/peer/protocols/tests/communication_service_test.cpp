#include <gtest/gtest.h>

#include <functional>

#include "peer/protocols/communication_service.pb.h"
#include "tests/support/protoc.h"

namespace tavrel::protocols::communication_service {
namespace {

using tavrel::test_support::fromHex;
using tavrel::test_support::runProtoc;
using tavrel::test_support::sourceFolder;
using tavrel::test_support::toHex;

constexpr char kPackage[] = "tavrel.protocols.communication_service.";

std::vector<std::string> NewerSchemaArguments(const std::string& mode, const std::string& message) {
  return {"--proto_path=" + sourceFolder("src/protocols"), "--" + mode + "=" + kPackage + message,
          "communication_service.proto"};
}

std::string EncodeNewer(const std::string& message, const std::string& text) {
  const auto run = runProtoc(NewerSchemaArguments("encode", message), text);
  EXPECT_EQ(run.exitCode, 0) << message;
  return run.output;
}

std::string DecodeNewer(const std::string& message, const std::string& bytes) {
  const auto run = runProtoc(NewerSchemaArguments("decode", message), bytes);
  EXPECT_EQ(run.exitCode, 0) << message;
  return run.output;
}

struct PeerParse {
  bool parsed = false;
  std::string typeName;
  std::string serialized;
  std::string unknown;  // the bytes of fields the peer revision does not declare
};

struct Sample {
  std::string message;  // the newer revision's name
  std::string text;     // every field set, in the newer revision's names
  std::function<PeerParse(const std::string&)> parse;
};

template <typename T>
std::function<PeerParse(const std::string&)> Make() {
  return [](const std::string& bytes) {
    T message;
    PeerParse result;
    result.parsed = message.ParseFromString(bytes);
    result.typeName = message.GetTypeName();
    result.serialized = message.SerializeAsString();
    result.unknown = message.unknown_fields();
    return result;
  };
}

// Every message of the peer revision with every field set: the newer revision writes the bytes,
// the peer revision must know every field (no unknown bytes) and write them back unchanged.
TEST(PeerCommunicationServiceTest, EveryMessageMatchesTheNewerRevisionByteForByte) {
  const Sample samples[] = {
      {"LibraryInfoRequest", "bitness: BITNESS_64_BIT compiler_type: COMPILER_TYPE_CLANG compiler_version: \"15\"",
       Make<LibraryInfoRequest>()},
      {"LibraryInfoResponse", "library_location: \"/x\" update_status: UPDATE_COMPLETE", Make<LibraryInfoResponse>()},
      {"AuthInfoRequest",
       "client_id: \"c\" client_secret: \"s\" platform_type: PLATFORM_TYPE_STEAM steam_ticket: \"t\" game_pid: 77",
       Make<AuthInfoRequest>()},
      {"AuthInfoResponse",
       "refresh_token: \"r\" environment_type: ENVIRONMENT_PREPROD user_id: 144115188075855877 user_name: \"u\" "
       "region: REGION_CHINA",
       Make<AuthInfoResponse>()},
      {"AuthStateChangeNotification", "refresh_token: \"r\"", Make<AuthStateChangeNotification>()},
      {"StartGameSessionRequest", "game_pid: 5 overlay_support: OVERLAY_SUPPORT_DISABLED",
       Make<StartGameSessionRequest>()},
      {"StartOverlaySessionRequest", "game_pid: 5", Make<StartOverlaySessionRequest>()},
      {"OverlayStateChangeNotification", "overlay_state: OVERLAY_STATE_INITIALIZED",
       Make<OverlayStateChangeNotification>()},
      {"ConfigureEnvironmentRequest", "environment_type: ENVIRONMENT_TEST region: REGION_CHINA",
       Make<ConfigureEnvironmentRequest>()},
      {"GetUserStatsRequest", "user_id: 144115188075855877", Make<GetUserStatsRequest>()},
      {"GetUserStatsResponse",
       "user_stats { stat_id: 1 stat_key: \"k\" value_type: VALUE_TYPE_AVGRATE float_value: 1.5 int_value: -2 "
       "window: 2.5 float_default_value: 0.5 int_default_value: 3 float_min_value: -1 int_min_value: -4 "
       "float_max_value: 9 int_max_value: 10 float_max_change: 2 int_max_change: 3 increment_only: true }",
       Make<GetUserStatsResponse>()},
      {"UpdateUserStatRequest", "stat_id: 9 value_type: VALUE_TYPE_INT float_value: 1 int_value: 4",
       Make<UpdateUserStatRequest>()},
      {"GetGlobalStatsRequest", "days: 7", Make<GetGlobalStatsRequest>()},
      {"GetGlobalStatsResponse",
       "global_stats { stat_id: 3 stat_key: \"g\" value_type: VALUE_TYPE_INT float_value: 2.25 "
       "int_value: -5000000000 window: 1 }",
       Make<GetGlobalStatsResponse>()},
      {"GetUserAchievementsRequest", "user_id: 5", Make<GetUserAchievementsRequest>()},
      {"GetUserAchievementsResponse",
       "user_achievements { achievement_id: 8 achievement_key: \"a\" name: \"n\" description: \"d\" "
       "image_url_locked: \"l\" image_url_unlocked: \"u\" visible_while_locked: true unlock_time: 1700000000 "
       "rarity: 0.25 rarity_level_description: \"rare\" rarity_level_slug: \"r\" } language: \"en\" "
       "achievements_mode: \"m\"",
       Make<GetUserAchievementsResponse>()},
      {"UnlockUserAchievementRequest", "achievement_id: 8 unlock_time: 4294967295",
       Make<UnlockUserAchievementRequest>()},
      {"ClearUserAchievementRequest", "achievement_id: 8", Make<ClearUserAchievementRequest>()},
      {"GetCachedUserAchievementsRequest", "client_id: \"c\"", Make<GetCachedUserAchievementsRequest>()},
      {"GetUserTimePlayedRequest", "user_id: 5", Make<GetUserTimePlayedRequest>()},
      {"GetUserTimePlayedResponse", "time_played: 3600", Make<GetUserTimePlayedResponse>()},
      {"GetLeaderboardsResponse",
       "leaderboards { leaderboard_id: 4 key: \"k\" name: \"n\" sort_method: SORT_METHOD_DESCENDING "
       "display_type: DISPLAY_TYPE_TIME_MILLISECONDS }",
       Make<GetLeaderboardsResponse>()},
      {"GetLeaderboardsByKeyRequest", "keys: \"a\" keys: \"b\"", Make<GetLeaderboardsByKeyRequest>()},
      {"CreateLeaderboardRequest",
       "key: \"k\" name: \"n\" sort_method: SORT_METHOD_ASCENDING display_type: DISPLAY_TYPE_NUMERIC",
       Make<CreateLeaderboardRequest>()},
      {"CreateLeaderboardResponse", "leaderboard_id: 4", Make<CreateLeaderboardResponse>()},
      {"GetLeaderboardEntriesGlobalRequest", "leaderboard_id: 4 range_start: 1 range_end: 10",
       Make<GetLeaderboardEntriesGlobalRequest>()},
      {"GetLeaderboardEntriesAroundUserRequest", "leaderboard_id: 4 user_id: 5 count_before: 2 count_after: 3",
       Make<GetLeaderboardEntriesAroundUserRequest>()},
      {"GetLeaderboardEntriesForUsersRequest", "leaderboard_id: 4 user_ids: 5 user_ids: 6",
       Make<GetLeaderboardEntriesForUsersRequest>()},
      {"GetLeaderboardEntriesResponse",
       "entries { rank: 1 score: -3 user_id: 5 details: \"\\000\\377\" } leaderboard_entry_total_count: 9",
       Make<GetLeaderboardEntriesResponse>()},
      {"SetLeaderboardScoreRequest", "leaderboard_id: 4 score: 7 force_update: true details: \"d\"",
       Make<SetLeaderboardScoreRequest>()},
      {"SetLeaderboardScoreResponse", "score: 7 old_rank: 0 new_rank: 2 leaderboard_entry_total_count: 3",
       Make<SetLeaderboardScoreResponse>()},
      {"ShareFileRequest", "file_name: \"save.dat\"", Make<ShareFileRequest>()},
      {"ShareFileResponse", "shared_file_id: 12", Make<ShareFileResponse>()},
      {"StartStorageSynchronizationRequest",
       "locations { name: \"__default\" path: \"/p\" } client_id: \"c\" client_secret: \"s\" installation_id: 3 "
       "policy: SYNCHRONIZATION_POLICY_SKIP_CONFLICTS modifier_flags: 63",
       Make<StartStorageSynchronizationRequest>()},
      {"StorageSynchronizationProgressNotification", "numerator: 1 denominator: 2 client_id: \"c\"",
       Make<StorageSynchronizationProgressNotification>()},
      {"StorageSynchronizationSuccessNotification", "client_id: \"c\"",
       Make<StorageSynchronizationSuccessNotification>()},
      {"StorageSynchronizationFailureNotification",
       "client_id: \"c\" failure_reason: FAILURE_REASON_NO_DISC_SPACE conflict_details { "
       "local_storage_last_modified_host_time: 1 remote_storage_last_modified_host_time: 2 } "
       "quota_exceeded_details { quota_bytes: 1 quota_used_bytes: 2 required_bytes: 3 required_uploads: 4 }",
       Make<StorageSynchronizationFailureNotification>()},
      {"AbortStorageSynchronizationRequest", "client_id: \"c\"", Make<AbortStorageSynchronizationRequest>()},
      {"GetUserStatsResponse.UserStat",
       "stat_id: 1 stat_key: \"k\" value_type: VALUE_TYPE_AVGRATE float_value: 1.5 int_value: -2 window: 2.5 "
       "float_default_value: 0.5 int_default_value: 3 float_min_value: -1 int_min_value: -4 float_max_value: 9 "
       "int_max_value: 10 float_max_change: 2 int_max_change: 3 increment_only: true",
       Make<GetUserStatsResponse_UserStat>()},
      {"GetGlobalStatsResponse.GlobalStat",
       "stat_id: 3 stat_key: \"g\" value_type: VALUE_TYPE_INT float_value: 2.25 int_value: -5000000000 window: 1",
       Make<GetGlobalStatsResponse_GlobalStat>()},
      {"GetUserAchievementsResponse.UserAchievement",
       "achievement_id: 8 achievement_key: \"a\" name: \"n\" description: \"d\" image_url_locked: \"l\" "
       "image_url_unlocked: \"u\" visible_while_locked: false unlock_time: 1 rarity: 0.25 "
       "rarity_level_description: \"rare\" rarity_level_slug: \"r\"",
       Make<GetUserAchievementsResponse_UserAchievement>()},
      {"GetLeaderboardsResponse.LeaderboardDefinition",
       "leaderboard_id: 4 key: \"k\" name: \"n\" sort_method: SORT_METHOD_DESCENDING display_type: "
       "DISPLAY_TYPE_TIME_SECONDS",
       Make<GetLeaderboardsResponse_LeaderboardDefinition>()},
      {"GetLeaderboardEntriesResponse.LeaderboardEntry", "rank: 1 score: -3 user_id: 5 details: \"x\"",
       Make<GetLeaderboardEntriesResponse_LeaderboardEntry>()},
      {"StartStorageSynchronizationRequest.StorageLocation", "name: \"n\" path: \"/p\"",
       Make<StartStorageSynchronizationRequest_StorageLocation>()},
      {"StorageSynchronizationFailureNotification.ConflictDetails",
       "local_storage_last_modified_host_time: 1 remote_storage_last_modified_host_time: 2",
       Make<StorageSynchronizationFailureNotification_ConflictDetails>()},
      {"StorageSynchronizationFailureNotification.QuotaExceededDetails",
       "quota_bytes: 1 quota_used_bytes: 2 required_bytes: 3 required_uploads: 4",
       Make<StorageSynchronizationFailureNotification_QuotaExceededDetails>()},
  };
  for (const Sample& sample : samples) {
    const std::string newer = EncodeNewer(sample.message, sample.text);
    ASSERT_FALSE(newer.empty()) << sample.message;
    const PeerParse peer = sample.parse(newer);
    ASSERT_TRUE(peer.parsed) << sample.message;
    EXPECT_EQ(peer.typeName, kPackage + sample.message);
    EXPECT_EQ(toHex(peer.serialized), toHex(newer)) << sample.message;
    EXPECT_EQ(toHex(peer.unknown), "") << sample.message;
  }
}

TEST(PeerCommunicationServiceTest, NamesOfThePeerRevisionReachTheSameFields) {
  GetUserStatsResponse stats;
  ASSERT_TRUE(stats.ParseFromString(
      EncodeNewer("GetUserStatsResponse",
                  "user_stats { stat_id: 1 stat_key: \"wins\" value_type: VALUE_TYPE_AVGRATE window: 4 }")));
  EXPECT_EQ(stats.user_stats(0).key(), "wins");
  EXPECT_EQ(stats.user_stats(0).window_size(), 4.0);
  EXPECT_TRUE(stats.user_stats(0).unknown_fields().empty());

  ShareFileResponse share;
  ASSERT_TRUE(share.ParseFromString(EncodeNewer("ShareFileResponse", "shared_file_id: 12")));
  EXPECT_EQ(share.file_handle(), 12u);

  UnlockUserAchievementRequest unlock;
  unlock.set_achievement_id(8);
  unlock.set_time(1700000000);
  EXPECT_EQ(DecodeNewer("UnlockUserAchievementRequest", unlock.SerializeAsString()),
            "achievement_id: 8\nunlock_time: 1700000000\n");

  GetLeaderboardEntriesForUsersRequest users;
  users.set_leaderboard_id(4);
  users.add_user_ids(5);
  users.add_user_ids(6);
  EXPECT_EQ(toHex(users.SerializeAsString()),
            "09 04 00 00 00 00 00 00 00 11 05 00 00 00 00 00 00 00 11 06 00 00 00 00 00 00 00");
  GetLeaderboardEntriesForUsersRequest packed;
  ASSERT_TRUE(packed.ParseFromString(fromHex("09 04 00 00 00 00 00 00 00 12 08 05 00 00 00 00 00 00 00")));
  EXPECT_EQ(packed.user_ids(0), 5u);
}

TEST(PeerCommunicationServiceTest, AuthInfoRequestHasNoFieldSix) {
  AuthInfoRequest request;
  request.set_client_id("");
  request.set_client_secret("");
  request.set_game_pid(42);
  EXPECT_TRUE(request.IsInitialized());
  EXPECT_EQ(request.platform_type(), PLATFORM_TYPE_TAVREL);
  EXPECT_EQ(DecodeNewer("AuthInfoRequest", request.SerializeAsString()),
            "client_id: \"\"\nclient_secret: \"\"\ngame_pid: 42\n");

  const std::string newer = EncodeNewer("AuthInfoRequest", "client_id: \"c\" client_secret: \"s\" openid: true");
  AuthInfoRequest parsed;
  ASSERT_TRUE(parsed.ParseFromString(newer));
  EXPECT_EQ(toHex(parsed.unknown_fields()), "30 01");
  EXPECT_EQ(parsed.SerializeAsString(), newer);
}

TEST(PeerCommunicationServiceTest, EnumerationsOfThePeerRevision) {
  std::vector<int> types;
  for (int value = -2; value <= 70; ++value) {
    if (MessageType_IsValid(value)) types.push_back(value);
  }
  std::vector<int> expected;
  for (int value = 0; value <= 61; ++value) {
    if ((value > 4 && value < 15) || value == 45 || value == 46) continue;
    expected.push_back(value);
  }
  EXPECT_EQ(types, expected);
  EXPECT_TRUE(MessageSort_IsValid(1));
  EXPECT_FALSE(MessageSort_IsValid(0));
  EXPECT_FALSE(MessageSort_IsValid(2));
  for (int flag : {1, 2, 4, 8, 16}) EXPECT_TRUE(SynchronizationModifierFlag_IsValid(flag)) << flag;
  EXPECT_FALSE(SynchronizationModifierFlag_IsValid(32));
  EXPECT_EQ(OverlayStateChangeNotification::OverlayState_MAX, 3);
  EXPECT_EQ(StorageSynchronizationFailureNotification::FailureReason_ARRAYSIZE, 5);
  EXPECT_EQ(StartGameSessionRequest::OverlaySupport_MIN, 0);
  EXPECT_EQ(StartStorageSynchronizationRequest_StorageLocation().GetTypeName(),
            std::string(kPackage) + "StartStorageSynchronizationRequest.StorageLocation");
}

TEST(PeerCommunicationServiceTest, ParsingRulesWhereTheRevisionsMeet) {
  // An enumeration value outside its type leaves a required field unset.
  OverlayStateChangeNotification overlay;
  EXPECT_FALSE(overlay.ParseFromString(fromHex("08 04")));

  // ... and an optional one reads as its default, the number kept among the unknown bytes.
  AuthInfoResponse auth;
  ASSERT_TRUE(auth.ParseFromString(fromHex("10 05 28 07")));
  EXPECT_FALSE(auth.has_environment_type());
  EXPECT_FALSE(auth.has_region());
  EXPECT_EQ(toHex(auth.unknown_fields()), "10 05 28 07");

  ShareFileResponse share;
  EXPECT_FALSE(share.ParseFromString(""));

  const std::string flags = EncodeNewer("StartStorageSynchronizationRequest",
                                        "client_id: \"c\" client_secret: \"s\" installation_id: 0 modifier_flags: 40");
  StartStorageSynchronizationRequest sync;
  ASSERT_TRUE(sync.ParseFromString(flags));
  EXPECT_EQ(sync.synchronization_modifier_flags(), 40u);
  EXPECT_EQ(sync.SerializeAsString(), flags);

  const auto& failure = StorageSynchronizationFailureNotification::default_instance();
  EXPECT_EQ(failure.conflict_details().local_storage_last_modified_host_time(), 0u);
  EXPECT_EQ(failure.quota_exceeded_details().required_uploads(), 0u);
}

}  // namespace
}  // namespace tavrel::protocols::communication_service
