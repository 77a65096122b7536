// Field numbers, wire types, defaults and enumerations of every message of the framed protocol,
// checked against protoc's own raw decoder and against byte examples written out by hand.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "protocols/communication_service.pb.h"
#include "protocols/header.pb.h"
#include "protocols/overlay_for_client.pb.h"
#include "protocols/privileged_service.pb.h"
#include "protocols/tests/decode_raw.h"
#include "protocols/webbroker_service.pb.h"

namespace {

namespace cs = tavrel::protocols::communication_service;
namespace wb = tavrel::protocols::webbroker_service;
namespace ofc = tavrel::protocols::overlay_for_client;
namespace ps = tavrel::protocols::privileged_service;
namespace pb = zarn::protocols::pb;
using tavrel::protocols::testing::decodeRaw;
using tavrel::protocols::testing::fromHex;
using tavrel::protocols::testing::toHex;

constexpr std::uint64_t kUser = 0x0200000000000007;
constexpr std::uint64_t kBigId = 0x8000000000000001;
constexpr std::uint32_t kTime = 1700000000;  // 0x6553F100

// A message with every field set, its full type name and its raw decoding by protoc.
struct SchemaCase {
  std::string expectedTypeName;
  std::string typeName;
  std::string bytes;
  bool initialised = false;
  std::string decoded;
};

template <class M>
SchemaCase schema(std::string typeName, std::function<void(M&)> fill, std::string decoded) {
  M message;
  fill(message);
  return {std::move(typeName), message.GetTypeName(), message.SerializePartialAsString(), message.IsInitialized(),
          std::move(decoded)};
}

std::vector<SchemaCase> schemaCases() {
  const std::string c = "tavrel.protocols.communication_service.";
  const std::string w = "tavrel.protocols.webbroker_service.";
  const std::string o = "tavrel.protocols.overlay_for_client.";
  const std::string p = "tavrel.protocols.privileged_service.";
  return {
      schema<pb::MessageAuthenticationCode>(
          "zarn.protocols.pb.MessageAuthenticationCode", [](auto& m) { m.set_hmac("ab"); }, "1: \"ab\"\n"),
      schema<pb::Header>(
          "zarn.protocols.pb.Header",
          [](auto& m) {
            m.mutable_authentication_code()->set_hmac("ab");
            m.set_retry_after(1);
            m.set_description("nope");
            m.set_code(pb::Header_Code_NOT_FOUND);
            m.set_rseq(6);
            m.set_oseq(5);
            m.set_size(3);
            m.set_type(2);
            m.set_sort(4);
          },
          "1: 4\n2: 2\n3: 3\n4: 5\n100: 6\n101: 404\n102: \"nope\"\n103: 1\n"
          "200 {\n  1: \"ab\"\n}\n"),

      // Sign-in, sessions, environment, invitations.
      schema<cs::LibraryInfoRequest>(
          c + "LibraryInfoRequest",
          [](auto& m) {
            m.set_bitness(cs::BITNESS_64_BIT);
            m.set_compiler_type(cs::COMPILER_TYPE_MSVC);
            m.set_compiler_version("gcc12");
          },
          "1: 2\n2: 3\n3: \"gcc12\"\n"),
      schema<cs::LibraryInfoResponse>(
          c + "LibraryInfoResponse",
          [](auto& m) {
            m.set_library_location("loc");
            m.set_update_status(cs::UPDATE_COMPLETE);
          },
          "1: \"loc\"\n2: 3\n"),
      schema<cs::AuthInfoRequest>(
          c + "AuthInfoRequest",
          [](auto& m) {
            m.set_client_id("cid");
            m.set_client_secret("sec");
            m.set_platform_type(cs::PLATFORM_TYPE_STEAM);
            m.set_steam_ticket("tkt");
            m.set_game_pid(4321);
            m.set_openid(true);
          },
          "1: \"cid\"\n2: \"sec\"\n3: 2\n4: \"tkt\"\n5: 4321\n6: 1\n"),
      schema<cs::AuthInfoResponse>(
          c + "AuthInfoResponse",
          [](auto& m) {
            m.set_refresh_token("tok");
            m.set_environment_type(cs::ENVIRONMENT_TEST);
            m.set_user_id(kUser);
            m.set_user_name("name");
            m.set_region(cs::REGION_CHINA);
          },
          "1: \"tok\"\n2: 1\n3: 0x0200000000000007\n4: \"name\"\n5: 1\n"),
      schema<cs::AuthStateChangeNotification>(
          c + "AuthStateChangeNotification", [](auto& m) { m.set_refresh_token("tok"); }, "1: \"tok\"\n"),
      schema<cs::StartGameSessionRequest>(
          c + "StartGameSessionRequest",
          [](auto& m) {
            m.set_game_pid(1234);
            m.set_overlay_support(cs::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_DISABLED);
          },
          "1: 1234\n2: 1\n"),
      schema<cs::StartOverlaySessionRequest>(
          c + "StartOverlaySessionRequest", [](auto& m) { m.set_game_pid(1234); }, "1: 1234\n"),
      schema<cs::OverlayStateChangeNotification>(
          c + "OverlayStateChangeNotification",
          [](auto& m) {
            m.set_overlay_state(cs::OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_INITIALIZED);
          },
          "1: 3\n"),
      schema<cs::ConfigureEnvironmentRequest>(
          c + "ConfigureEnvironmentRequest",
          [](auto& m) {
            m.set_environment_type(cs::ENVIRONMENT_PREPROD);
            m.set_region(cs::REGION_CHINA);
          },
          "1: 2\n2: 1\n"),
      schema<cs::GameJoinRequestNotification>(
          c + "GameJoinRequestNotification",
          [](auto& m) {
            m.set_invite_sender_id(kUser);
            m.set_connection_string("conn");
            m.set_client_id("cid");
          },
          "1: 0x0200000000000007\n2: \"conn\"\n3: \"cid\"\n"),

      // Statistics, achievements, time played.
      schema<cs::GetUserStatsRequest>(
          c + "GetUserStatsRequest", [](auto& m) { m.set_user_id(kUser); }, "1: 0x0200000000000007\n"),
      schema<cs::GetUserStatsResponse>(
          c + "GetUserStatsResponse",
          [](auto& m) {
            auto* s = m.add_user_stats();
            s->set_stat_id(5);
            s->set_stat_key("key");
            s->set_value_type(cs::VALUE_TYPE_AVGRATE);
            s->set_float_value(1.5f);
            s->set_int_value(-2);
            s->set_window(2.5);
            s->set_float_default_value(2.0f);
            s->set_int_default_value(8);
            s->set_float_min_value(3.0f);
            s->set_int_min_value(10);
            s->set_float_max_value(4.0f);
            s->set_int_max_value(12);
            s->set_float_max_change(5.0f);
            s->set_int_max_change(14);
            s->set_increment_only(true);
          },
          "1 {\n  1: 0x0000000000000005\n  2: \"key\"\n  3: 3\n  4: 0x3fc00000\n"
          "  5: 18446744073709551614\n  6: 0x4004000000000000\n  7: 0x40000000\n  8: 8\n"
          "  9: 0x40400000\n  10: 10\n  11: 0x40800000\n  12: 12\n  13: 0x40a00000\n  14: 14\n"
          "  15: 1\n}\n"),
      schema<cs::UpdateUserStatRequest>(
          c + "UpdateUserStatRequest",
          [](auto& m) {
            m.set_stat_id(5);
            m.set_value_type(cs::VALUE_TYPE_FLOAT);
            m.set_float_value(1.5f);
            m.set_int_value(4);
          },
          "1: 0x0000000000000005\n2: 2\n3: 0x3fc00000\n4: 4\n"),
      schema<cs::GetGlobalStatsRequest>(
          c + "GetGlobalStatsRequest", [](auto& m) { m.set_days(7); }, "1: 7\n"),
      schema<cs::GetGlobalStatsResponse>(
          c + "GetGlobalStatsResponse",
          [](auto& m) {
            auto* s = m.add_global_stats();
            s->set_stat_id(5);
            s->set_stat_key("key");
            s->set_value_type(cs::VALUE_TYPE_INT);
            s->set_float_value(2.5);
            s->set_int_value(-3);
            s->set_window(0.5);
          },
          "1 {\n  1: 0x0000000000000005\n  2: \"key\"\n  3: 1\n  4: 0x4004000000000000\n"
          "  5: 18446744073709551613\n  6: 0x3fe0000000000000\n}\n"),
      schema<cs::GetUserAchievementsRequest>(
          c + "GetUserAchievementsRequest", [](auto& m) { m.set_user_id(kUser); }, "1: 0x0200000000000007\n"),
      schema<cs::GetUserAchievementsResponse>(
          c + "GetUserAchievementsResponse",
          [](auto& m) {
            auto* a = m.add_user_achievements();
            a->set_achievement_id(11);
            a->set_achievement_key("key");
            a->set_name("name");
            a->set_description("desc");
            a->set_image_url_locked("lock");
            a->set_image_url_unlocked("open");
            a->set_visible_while_locked(true);
            a->set_unlock_time(kTime);
            a->set_rarity(0.5f);
            a->set_rarity_level_description("lvl");
            a->set_rarity_level_slug("slug");
            m.set_language("de");
            m.set_achievements_mode("set");
          },
          "1 {\n  1: 0x000000000000000b\n  2: \"key\"\n  3: \"name\"\n  4: \"desc\"\n"
          "  5: \"lock\"\n  6: \"open\"\n  7: 1\n  8: 0x6553f100\n  9: 0x3f000000\n"
          "  10: \"lvl\"\n  11: \"slug\"\n}\n2: \"de\"\n3: \"set\"\n"),
      schema<cs::UnlockUserAchievementRequest>(
          c + "UnlockUserAchievementRequest",
          [](auto& m) {
            m.set_achievement_id(11);
            m.set_unlock_time(kTime);
          },
          "1: 0x000000000000000b\n2: 0x6553f100\n"),
      schema<cs::ClearUserAchievementRequest>(
          c + "ClearUserAchievementRequest", [](auto& m) { m.set_achievement_id(11); }, "1: 0x000000000000000b\n"),
      schema<cs::GetCachedUserAchievementsRequest>(
          c + "GetCachedUserAchievementsRequest", [](auto& m) { m.set_client_id("cid"); }, "1: \"cid\"\n"),
      schema<cs::GetUserTimePlayedRequest>(
          c + "GetUserTimePlayedRequest", [](auto& m) { m.set_user_id(kUser); }, "1: 0x0200000000000007\n"),
      schema<cs::GetUserTimePlayedResponse>(
          c + "GetUserTimePlayedResponse", [](auto& m) { m.set_time_played(3600); }, "1: 0x00000e10\n"),

      // Leaderboards.
      schema<cs::GetLeaderboardsResponse>(
          c + "GetLeaderboardsResponse",
          [](auto& m) {
            auto* d = m.add_leaderboards();
            d->set_leaderboard_id(kBigId);
            d->set_key("key");
            d->set_name("name");
            d->set_sort_method(cs::SORT_METHOD_DESCENDING);
            d->set_display_type(cs::DISPLAY_TYPE_TIME_MILLISECONDS);
          },
          "1 {\n  1: 0x8000000000000001\n  2: \"key\"\n  3: \"name\"\n  4: 2\n  5: 3\n}\n"),
      schema<cs::GetLeaderboardsByKeyRequest>(
          c + "GetLeaderboardsByKeyRequest",
          [](auto& m) {
            m.add_keys("key");
            m.add_keys("lock");
          },
          "1: \"key\"\n1: \"lock\"\n"),
      schema<cs::CreateLeaderboardRequest>(
          c + "CreateLeaderboardRequest",
          [](auto& m) {
            m.set_key("key");
            m.set_name("name");
            m.set_sort_method(cs::SORT_METHOD_ASCENDING);
            m.set_display_type(cs::DISPLAY_TYPE_TIME_SECONDS);
          },
          "1: \"key\"\n2: \"name\"\n3: 1\n4: 2\n"),
      schema<cs::CreateLeaderboardResponse>(
          c + "CreateLeaderboardResponse", [](auto& m) { m.set_leaderboard_id(kBigId); }, "1: 0x8000000000000001\n"),
      schema<cs::GetLeaderboardEntriesGlobalRequest>(
          c + "GetLeaderboardEntriesGlobalRequest",
          [](auto& m) {
            m.set_leaderboard_id(kBigId);
            m.set_range_start(1);
            m.set_range_end(10);
          },
          "1: 0x8000000000000001\n2: 1\n3: 10\n"),
      schema<cs::GetLeaderboardEntriesAroundUserRequest>(
          c + "GetLeaderboardEntriesAroundUserRequest",
          [](auto& m) {
            m.set_leaderboard_id(kBigId);
            m.set_user_id(kUser);
            m.set_count_before(2);
            m.set_count_after(3);
          },
          "1: 0x8000000000000001\n2: 0x0200000000000007\n3: 2\n4: 3\n"),
      schema<cs::GetLeaderboardEntriesForUsersRequest>(
          c + "GetLeaderboardEntriesForUsersRequest",
          [](auto& m) {
            m.set_leaderboard_id(kBigId);
            m.add_user_ids(kUser);
            m.add_user_ids(kUser + 1);
          },
          "1: 0x8000000000000001\n2: 0x0200000000000007\n2: 0x0200000000000008\n"),
      schema<cs::GetLeaderboardEntriesResponse>(
          c + "GetLeaderboardEntriesResponse",
          [](auto& m) {
            auto* e = m.add_entries();
            e->set_rank(1);
            e->set_score(-5);
            e->set_user_id(kUser);
            e->set_details("det");
            m.set_leaderboard_entry_total_count(42);
          },
          "1 {\n  1: 1\n  2: 18446744073709551611\n  3: 0x0200000000000007\n  4: \"det\"\n}\n"
          "2: 42\n"),
      schema<cs::SetLeaderboardScoreRequest>(
          c + "SetLeaderboardScoreRequest",
          [](auto& m) {
            m.set_leaderboard_id(kBigId);
            m.set_score(-5);
            m.set_force_update(true);
            m.set_details("det");
          },
          "1: 0x8000000000000001\n2: 18446744073709551611\n3: 1\n4: \"det\"\n"),
      schema<cs::SetLeaderboardScoreResponse>(
          c + "SetLeaderboardScoreResponse",
          [](auto& m) {
            m.set_score(-5);
            m.set_old_rank(4);
            m.set_new_rank(2);
            m.set_leaderboard_entry_total_count(42);
          },
          "1: 18446744073709551611\n2: 4\n3: 2\n4: 42\n"),

      // File sharing and cloud-save synchronisation.
      schema<cs::ShareFileRequest>(
          c + "ShareFileRequest", [](auto& m) { m.set_file_name("save"); }, "1: \"save\"\n"),
      schema<cs::ShareFileResponse>(
          c + "ShareFileResponse", [](auto& m) { m.set_shared_file_id(kBigId); }, "1: 0x8000000000000001\n"),
      schema<cs::StartStorageSynchronizationRequest>(
          c + "StartStorageSynchronizationRequest",
          [](auto& m) {
            auto* slot = m.add_locations();
            slot->set_name("slot");
            slot->set_path("/saves");
            auto* fallback = m.add_locations();
            fallback->set_name("__default");
            fallback->set_path("");
            m.set_client_id("cid");
            m.set_client_secret("sec");
            m.set_installation_id(9);
            m.set_policy(cs::SYNCHRONIZATION_POLICY_SKIP_CONFLICTS);
            m.set_modifier_flags(0x45);
          },
          "1 {\n  1: \"slot\"\n  2: \"/saves\"\n}\n1 {\n  1: \"__default\"\n  2: \"\"\n}\n"
          "2: \"cid\"\n3: \"sec\"\n4: 0x0000000000000009\n5: 3\n6: 69\n"),
      schema<cs::StorageSynchronizationProgressNotification>(
          c + "StorageSynchronizationProgressNotification",
          [](auto& m) {
            m.set_numerator(3);
            m.set_denominator(10);
            m.set_client_id("cid");
          },
          "1: 3\n2: 10\n3: \"cid\"\n"),
      schema<cs::StorageSynchronizationSuccessNotification>(
          c + "StorageSynchronizationSuccessNotification", [](auto& m) { m.set_client_id("cid"); }, "2: \"cid\"\n"),
      schema<cs::StorageSynchronizationFailureNotification>(
          c + "StorageSynchronizationFailureNotification",
          [](auto& m) {
            m.set_client_id("cid");
            m.set_failure_reason(cs::StorageSynchronizationFailureNotification_FailureReason_FAILURE_REASON_CONFLICT);
            m.mutable_conflict_details()->set_local_storage_last_modified_host_time(kTime);
            m.mutable_conflict_details()->set_remote_storage_last_modified_host_time(kTime + 1);
            auto* quota = m.mutable_quota_exceeded_details();
            quota->set_quota_bytes(1);
            quota->set_quota_used_bytes(2);
            quota->set_required_bytes(3);
            quota->set_required_uploads(4);
          },
          "2: \"cid\"\n3: 1\n4 {\n  1: 0x6553f100\n  2: 0x6553f101\n}\n"
          "5 {\n  1: 1\n  2: 2\n  3: 3\n  4: 4\n}\n"),
      schema<cs::AbortStorageSynchronizationRequest>(
          c + "AbortStorageSynchronizationRequest", [](auto& m) { m.set_client_id("cid"); }, "1: \"cid\"\n"),

      // Web broker.
      schema<wb::AuthRequest>(
          w + "AuthRequest", [](auto& m) { m.set_auth_token("tok"); }, "1: \"tok\"\n"),
      schema<wb::SubscribeTopicRequest>(
          w + "SubscribeTopicRequest", [](auto& m) { m.set_topic("chat"); }, "1: \"chat\"\n"),
      schema<wb::SubscribeTopicResponse>(
          w + "SubscribeTopicResponse", [](auto& m) { m.set_topic("chat"); }, "1: \"chat\"\n"),
      schema<wb::MessageFromTopic>(
          w + "MessageFromTopic",
          [](auto& m) {
            m.set_topic("chat");
            m.set_content("{}");
            m.set_id(99);
            m.set_broker_flag(true);
          },
          "1: \"chat\"\n2: \"{}\"\n3: 99\n4: 1\n"),

      // Overlay for client.
      schema<ofc::OverlayFrontendInitData>(
          o + "OverlayFrontendInitData",
          [](auto& m) {
            m.set_process_id(1234);
            m.set_init_data("{}");
          },
          "1: 0x000004d2\n2: \"{}\"\n"),
      schema<ofc::OverlayFrontendInitDataRequest>(
          o + "OverlayFrontendInitDataRequest", [](auto& m) { m.set_process_id(1234); }, "1: 0x000004d2\n"),
      schema<ofc::OverlayFrontendInitDataResponse>(
          o + "OverlayFrontendInitDataResponse", [](auto& m) { m.set_init_data("{}"); }, "1: \"{}\"\n"),
      schema<ofc::OverlayToClientRequest>(
          o + "OverlayToClientRequest",
          [](auto& m) {
            m.set_process_id(1234);
            m.set_data("{}");
          },
          "1: 0x000004d2\n2: \"{}\"\n"),
      schema<ofc::OverlayToClientResponse>(
          o + "OverlayToClientResponse", [](auto& m) { m.set_data("{}"); }, "1: \"{}\"\n"),
      schema<ofc::ClientToOverlayRequest>(
          o + "ClientToOverlayRequest",
          [](auto& m) {
            m.set_process_id(1234);
            m.set_data("{}");
          },
          "1: 0x000004d2\n2: \"{}\"\n"),
      schema<ofc::ClientToOverlayResponse>(
          o + "ClientToOverlayResponse", [](auto& m) { m.set_data("{}"); }, "1: \"{}\"\n"),

      // Privileged service.
      schema<ps::LaunchElevatedRequest>(
          p + "LaunchElevatedRequest",
          [](auto& m) {
            m.set_executable_path("/bin/tool");
            m.set_arguments("-v ");
            m.set_working_directory("/tmp");
            m.set_launch_option(true);
            m.set_wait_for_exit(true);
          },
          "1: \"/bin/tool\"\n2: \"-v \"\n3: \"/tmp\"\n4: 1\n5: 1\n"),
      schema<ps::LaunchElevatedResponse>(
          p + "LaunchElevatedResponse", [](auto& m) { m.set_process_id(77); }, "1: 77\n"),
      schema<ps::FixDirectoryPrivilegesRequest>(
          p + "FixDirectoryPrivilegesRequest", [](auto& m) { m.set_path("/opt"); }, "1: \"/opt\"\n"),
      schema<ps::CreateDirectoryRequest>(
          p + "CreateDirectoryRequest", [](auto& m) { m.set_path("/opt"); }, "1: \"/opt\"\n"),
      schema<ps::ProcessInfo>(
          p + "ProcessInfo",
          [](auto& m) {
            m.set_second_text("-x ");
            m.set_second_flag(false);
            m.set_first_text("/bin/game");
            m.set_process_id(12);
            m.set_first_flag(true);
          },
          "1: 1\n2: 12\n3: \"/bin/game\"\n4: 0\n5: \"-x \"\n"),
      schema<ps::QueryProcessesInfoRequest>(
          p + "QueryProcessesInfoRequest",
          [](auto& m) {
            m.add_process_ids(3);
            m.add_process_ids(4);
          },
          "1: 3\n1: 4\n"),
      schema<ps::QueryProcessesInfoResponse>(
          p + "QueryProcessesInfoResponse",
          [](auto& m) {
            auto* info = m.add_processes();
            info->set_first_flag(true);
            info->set_process_id(12);
            info->set_first_text("/bin/game");
            info->set_second_flag(true);
            info->set_second_text("-x ");
          },
          "1 {\n  1: 1\n  2: 12\n  3: \"/bin/game\"\n  4: 1\n"
          "  5: \"-x \"\n}\n"),
      schema<ps::DeleteServiceRequest>(
          p + "DeleteServiceRequest", [](auto& m) { m.set_service_name("svc"); }, "1: \"svc\"\n"),
      schema<ps::DeleteServiceResponse>(
          p + "DeleteServiceResponse", [](auto& m) { m.set_success(true); }, "1: 1\n"),
      schema<ps::MoveAndVerifyGlobalDependencyRequest>(
          p + "MoveAndVerifyGlobalDependencyRequest",
          [](auto& m) {
            m.set_dependency_id("dep");
            m.set_dependency_detail("det");
            m.set_signature("c2ln");
          },
          "1: \"dep\"\n2: \"det\"\n3: \"c2ln\"\n"),
      schema<ps::MoveAndVerifyGlobalDependencyResponse>(
          p + "MoveAndVerifyGlobalDependencyResponse",
          [](auto& m) { m.set_result(ps::MoveAndVerifyGlobalDependencyResponse_Result_VERIFICATION_FAILURE); },
          "1: 2\n"),
      schema<ps::KillProcessRequest>(
          p + "KillProcessRequest", [](auto& m) { m.set_process_id(300); }, "1: 300\n"),
      schema<ps::KillProcessResponse>(
          p + "KillProcessResponse", [](auto& m) { m.set_success(true); }, "1: 1\n"),
      schema<ps::WaitForExitRequest>(
          p + "WaitForExitRequest", [](auto& m) { m.set_process_id(12); }, "1: 12\n"),
      schema<ps::WaitForExitResponse>(
          p + "WaitForExitResponse", [](auto& m) { m.set_exit_code(-1); }, "1: 18446744073709551615\n"),
      schema<ps::DeleteLockFilesRequest>(
          p + "DeleteLockFilesRequest",
          [](auto& m) {
            m.add_targets("game");
            m.add_targets("lock");
          },
          "1: \"game\"\n1: \"lock\"\n"),
      schema<ps::RemoveCompatibilityFlagsResponse>(
          p + "RemoveCompatibilityFlagsResponse",
          [](auto& m) {
            m.add_paths("/a");
            m.add_paths("/b");
          },
          "1: \"/a\"\n1: \"/b\"\n"),
  };
}

TEST(MessageSchema, EveryMessageHasItsNameAndFieldNumbersAsProtocDecodesThem) {
  for (const auto& example : schemaCases()) {
    SCOPED_TRACE(example.expectedTypeName);
    EXPECT_EQ(example.typeName, example.expectedTypeName);
    EXPECT_TRUE(example.initialised);
    const auto decoded = decodeRaw(example.bytes);
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.output, example.decoded);
  }
}

TEST(MessageSchema, NestedMessagesAddTheirNameToTheOuterTypeName) {
  const std::string c = "tavrel.protocols.communication_service.";
  const std::vector<std::pair<std::string, std::string>> names = {
      {cs::GetUserStatsResponse::UserStat().GetTypeName(), c + "GetUserStatsResponse.UserStat"},
      {cs::GetGlobalStatsResponse::GlobalStat().GetTypeName(), c + "GetGlobalStatsResponse.GlobalStat"},
      {cs::GetUserAchievementsResponse::UserAchievement().GetTypeName(),
       c + "GetUserAchievementsResponse.UserAchievement"},
      {cs::GetLeaderboardsResponse::LeaderboardDefinition().GetTypeName(),
       c + "GetLeaderboardsResponse.LeaderboardDefinition"},
      {cs::GetLeaderboardEntriesResponse::LeaderboardEntry().GetTypeName(),
       c + "GetLeaderboardEntriesResponse.LeaderboardEntry"},
      {cs::StartStorageSynchronizationRequest::StorageLocation().GetTypeName(),
       c + "StartStorageSynchronizationRequest.StorageLocation"},
      {cs::StorageSynchronizationFailureNotification::ConflictDetails().GetTypeName(),
       c + "StorageSynchronizationFailureNotification.ConflictDetails"},
      {cs::StorageSynchronizationFailureNotification::QuotaExceededDetails().GetTypeName(),
       c + "StorageSynchronizationFailureNotification.QuotaExceededDetails"},
  };
  for (const auto& [actual, expected] : names) {
    EXPECT_EQ(actual, expected);
  }
}

// Byte examples: a serialised message compared with the bytes written out by hand.
struct ByteCase {
  std::string label;
  std::string bytes;
  bool initialised = false;
  std::string expectedHex;
  bool expectedInitialised = true;
};

template <class M>
ByteCase bytesOf(std::string label, std::function<void(M&)> fill, std::string expectedHex,
                 bool expectedInitialised = true) {
  M message;
  fill(message);
  return {std::move(label), message.SerializePartialAsString(), message.IsInitialized(), std::move(expectedHex),
          expectedInitialised};
}

TEST(MessageSchema, SerialisesToTheExpectedBytes) {
  const std::vector<ByteCase> cases = {
      bytesOf<pb::Header>(
          "header with sort and type",
          [](auto& m) {
            m.set_sort(1);
            m.set_type(1);
          },
          "08 01 10 01"),
      bytesOf<pb::Header>(
          "explicit code 200 is written",
          [](auto& m) {
            m.set_sort(1);
            m.set_type(1);
            m.set_code(pb::Header_Code_OK);
          },
          "08 01 10 01 A8 06 C8 01"),
      bytesOf<pb::Header>(
          "header without type", [](auto& m) { m.set_sort(1); }, "08 01", false),
      bytesOf<pb::Header>(
          "authentication code without hmac",
          [](auto& m) {
            m.set_sort(4);
            m.set_type(1);
            m.mutable_authentication_code();
          },
          "08 04 10 01 C2 0C 00", false),
      bytesOf<cs::AuthInfoRequest>(
          "default platform type is not written",
          [](auto& m) {
            EXPECT_EQ(m.platform_type(), cs::PLATFORM_TYPE_TAVREL);
            EXPECT_FALSE(m.has_platform_type());
            m.set_client_id("a");
            m.set_client_secret("b");
          },
          "0A 01 61 12 01 62"),
      bytesOf<cs::AuthInfoResponse>(
          "response without fields", [](auto&) {}, ""),
      bytesOf<cs::StartGameSessionRequest>(
          "overlay support defaults to enabled",
          [](auto& m) {
            EXPECT_EQ(m.overlay_support(), cs::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_ENABLED);
            m.set_game_pid(1234);
          },
          "08 D2 09"),
      bytesOf<cs::StartStorageSynchronizationRequest>(
          "policy defaults to prefer local",
          [](auto& m) {
            EXPECT_EQ(m.policy(), cs::SYNCHRONIZATION_POLICY_PREFER_LOCAL);
            m.set_client_id("c");
            m.set_client_secret("s");
            m.set_installation_id(0);
          },
          "12 01 63 1A 01 73 21 00 00 00 00 00 00 00 00"),
      bytesOf<cs::StartStorageSynchronizationRequest>(
          "location without path",
          [](auto& m) {
            m.add_locations()->set_name("slot");
            m.set_client_id("c");
            m.set_client_secret("s");
            m.set_installation_id(1);
          },
          "0A 06 0A 04 73 6C 6F 74 12 01 63 1A 01 73 21 01 00 00 00 00 00 00 00", false),
      bytesOf<cs::GetUserStatsResponse::UserStat>(
          "int value -1 takes ten bytes",
          [](auto& m) {
            m.set_stat_id(1);
            m.set_stat_key("k");
            m.set_value_type(cs::VALUE_TYPE_INT);
            m.set_int_value(-1);
          },
          "09 01 00 00 00 00 00 00 00 12 01 6B 18 01 28 FF FF FF FF FF FF FF FF FF 01"),
      bytesOf<cs::GetUserTimePlayedResponse>(
          "largest time played", [](auto& m) { m.set_time_played(4294967295u); }, "0D FF FF FF FF"),
      bytesOf<cs::GetUserStatsResponse>(
          "no statistics", [](auto&) {}, ""),
      bytesOf<cs::GetGlobalStatsResponse>(
          "no global statistics", [](auto&) {}, ""),
      bytesOf<cs::GetUserAchievementsResponse>(
          "no achievements", [](auto&) {}, ""),
      bytesOf<cs::SetLeaderboardScoreRequest>(
          "empty details are not set",
          [](auto& m) {
            m.set_leaderboard_id(2);
            m.set_score(7);
            m.set_force_update(false);
          },
          "09 02 00 00 00 00 00 00 00 10 07 18 00"),
      bytesOf<cs::StorageSynchronizationSuccessNotification>(
          "success uses field 2", [](auto& m) { m.set_client_id("c"); }, "12 01 63"),
      bytesOf<cs::StorageSynchronizationFailureNotification::ConflictDetails>(
          "conflict details",
          [](auto& m) {
            m.set_local_storage_last_modified_host_time(kTime);
            m.set_remote_storage_last_modified_host_time(1);
          },
          "0D 00 F1 53 65 15 01 00 00 00"),
      bytesOf<cs::StorageSynchronizationFailureNotification::QuotaExceededDetails>(
          "quota details of zeros",
          [](auto& m) {
            m.set_quota_bytes(0);
            m.set_quota_used_bytes(0);
            m.set_required_bytes(0);
            m.set_required_uploads(0);
          },
          "08 00 10 00 18 00 20 00"),
      bytesOf<cs::StorageSynchronizationFailureNotification>(
          "incomplete quota details",
          [](auto& m) {
            m.set_client_id("c");
            m.mutable_quota_exceeded_details()->set_quota_bytes(0);
          },
          "12 01 63 2A 02 08 00", false),
      bytesOf<ofc::OverlayFrontendInitDataRequest>(
          "init data request for pid 1234", [](auto& m) { m.set_process_id(1234); }, "0D D2 04 00 00"),
      bytesOf<ofc::ClientToOverlayRequest>(
          "empty data counts as present",
          [](auto& m) {
            m.set_process_id(1234);
            m.set_data("");
          },
          "0D D2 04 00 00 12 00"),
      bytesOf<ofc::ClientToOverlayRequest>(
          "missing data", [](auto& m) { m.set_process_id(1234); }, "0D D2 04 00 00", false),
      bytesOf<ps::KillProcessRequest>(
          "kill process 300", [](auto& m) { m.set_process_id(300); }, "08 AC 02"),
      bytesOf<ps::DeleteServiceResponse>(
          "false is written when set", [](auto& m) { m.set_success(false); }, "08 00"),
      bytesOf<ps::WaitForExitResponse>(
          "exit code -1", [](auto& m) { m.set_exit_code(-1); }, "08 FF FF FF FF FF FF FF FF FF 01"),
      bytesOf<ps::WaitForExitResponse>(
          "no exit code", [](auto&) {}, ""),
      bytesOf<ps::QueryProcessesInfoRequest>(
          "no process ids", [](auto&) {}, ""),
      bytesOf<ps::MoveAndVerifyGlobalDependencyResponse>(
          "result success", [](auto& m) { m.set_result(ps::MoveAndVerifyGlobalDependencyResponse_Result_SUCCESS); },
          "08 00"),
      bytesOf<ps::LaunchElevatedRequest>(
          "without wait for exit",
          [](auto& m) {
            m.set_executable_path("e");
            m.set_arguments("");
            m.set_working_directory("");
            m.set_launch_option(true);
            EXPECT_FALSE(m.wait_for_exit());
          },
          "0A 01 65 12 00 1A 00 20 01"),
      bytesOf<ps::LaunchElevatedRequest>(
          "without launch option",
          [](auto& m) {
            m.set_executable_path("e");
            m.set_arguments("");
            m.set_working_directory("");
          },
          "0A 01 65 12 00 1A 00", false),
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.label);
    EXPECT_EQ(toHex(example.bytes), example.expectedHex);
    EXPECT_EQ(example.initialised, example.expectedInitialised);
  }
}

// Parsing with the checking parse that every reader uses, and writing the result back.
struct ParseCase {
  std::string label;
  std::function<void()> run;
};

template <class M>
ParseCase parsing(std::string label, std::string inputHex, bool parses, std::string rewrittenHex,
                  std::function<void(const M&)> check = {}) {
  return {label, [=] {
            M message;
            const bool parsed = message.ParsePartialFromString(fromHex(inputHex)) && message.IsInitialized();
            EXPECT_EQ(parsed, parses);
            EXPECT_EQ(toHex(message.SerializePartialAsString()), rewrittenHex);
            if (check) {
              check(message);
            }
          }};
}

TEST(MessageSchema, ParsesKeepsUnknownValuesAndChecksRequiredFields) {
  const std::vector<ParseCase> cases = {
      parsing<pb::Header>("unknown code is kept after the declared fields", "A8 06 F6 03 08 01 10 01", true,
                          "08 01 10 01 A8 06 F6 03",
                          [](const auto& m) {
                            EXPECT_FALSE(m.has_code());
                            EXPECT_EQ(m.code(), pb::Header_Code_OK);
                          }),
      parsing<pb::Header>("unknown field 5 is written after field 200", "28 07 08 01 10 01 C2 0C 03 0A 01 61", true,
                          "08 01 10 01 C2 0C 03 0A 01 61 28 07"),
      parsing<pb::Header>("header without type", "08 01", false, "08 01"),
      parsing<pb::Header>("authentication code without hmac", "08 04 10 01 C2 0C 00", false, "08 04 10 01 C2 0C 00"),
      parsing<cs::LibraryInfoRequest>("bitness out of range", "08 03 10 01 1A 00", false, "10 01 1A 00 08 03"),
      parsing<cs::AuthInfoRequest>("platform type out of range reads the default", "0A 00 12 00 18 07", true,
                                   "0A 00 12 00 18 07",
                                   [](const auto& m) { EXPECT_EQ(m.platform_type(), cs::PLATFORM_TYPE_TAVREL); }),
      parsing<cs::AuthInfoResponse>("environment out of range reads production", "10 05", true, "10 05",
                                    [](const auto& m) { EXPECT_EQ(m.environment_type(), cs::ENVIRONMENT_PRODUCTION); }),
      parsing<cs::StartGameSessionRequest>(
          "older start-overlay-session bytes", "08 D2 09", true, "08 D2 09",
          [](const auto& m) {
            EXPECT_EQ(m.game_pid(), 1234u);
            EXPECT_FALSE(m.has_overlay_support());
            EXPECT_EQ(m.overlay_support(), cs::StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_ENABLED);
          }),
      parsing<cs::GetUserStatsResponse>("value type 7 fails the whole response",
                                        "0A 0E 09 01 00 00 00 00 00 00 00 12 01 6B 18 07", false,
                                        "0A 0E 09 01 00 00 00 00 00 00 00 12 01 6B 18 07"),
      parsing<cs::UpdateUserStatRequest>("update without value type", "09 01 00 00 00 00 00 00 00 20 05", false,
                                         "09 01 00 00 00 00 00 00 00 20 05"),
      parsing<cs::StartStorageSynchronizationRequest>("policy out of range stays unknown",
                                                      "12 01 63 1A 01 73 21 01 00 00 00 00 00 00 00 28 07 30 01", true,
                                                      "12 01 63 1A 01 73 21 01 00 00 00 00 00 00 00 30 01 28 07",
                                                      [](const auto& m) {
                                                        EXPECT_FALSE(m.has_policy());
                                                        EXPECT_EQ(m.policy(), cs::SYNCHRONIZATION_POLICY_PREFER_LOCAL);
                                                      }),
      parsing<cs::StorageSynchronizationSuccessNotification>("field 1 stays unknown", "0A 01 61 12 01 62", true,
                                                             "12 01 62 0A 01 61",
                                                             [](const auto& m) { EXPECT_EQ(m.client_id(), "b"); }),
      parsing<cs::GetLeaderboardEntriesForUsersRequest>(
          "packed user ids are written unpacked",
          "09 01 00 00 00 00 00 00 00 12 10 07 00 00 00 00 00 00 02 08 00 00 00 00 00 00 02", true,
          "09 01 00 00 00 00 00 00 00 11 07 00 00 00 00 00 00 02 11 08 00 00 00 00 00 00 02"),
      parsing<cs::GetLeaderboardsResponse>("definition with unknown sort method",
                                           "0A 13 09 01 00 00 00 00 00 00 00 12 01 6B 1A 01 6E 20 09 28 01", false,
                                           "0A 13 09 01 00 00 00 00 00 00 00 12 01 6B 1A 01 6E 28 01 20 09"),
      parsing<cs::SetLeaderboardScoreRequest>(
          "details of any bytes", "09 FF FF FF FF FF FF FF FF 10 FB FF FF FF FF FF FF FF FF 01 18 01 22 03 00 FF C3",
          true, "09 FF FF FF FF FF FF FF FF 10 FB FF FF FF FF FF FF FF FF 01 18 01 22 03 00 FF C3",
          [](const auto& m) {
            EXPECT_EQ(m.leaderboard_id(), 0xFFFFFFFFFFFFFFFFull);
            EXPECT_EQ(m.score(), -5);
            EXPECT_EQ(m.details(), std::string("\0\xFF\xC3", 3));
          }),
      parsing<ofc::ClientToOverlayRequest>("overlay request without data", "0D D2 04 00 00", false, "0D D2 04 00 00"),
      parsing<ps::QueryProcessesInfoRequest>("packed process ids are written unpacked", "0A 02 01 02", true,
                                             "08 01 08 02"),
      parsing<ps::QueryProcessesInfoResponse>("process record without its last text", "0A 08 08 01 10 0C 1A 00 20 00",
                                              false, "0A 08 08 01 10 0C 1A 00 20 00"),
      parsing<ps::MoveAndVerifyGlobalDependencyResponse>("result 3", "08 03", false, "08 03"),
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.label);
    example.run();
  }
}

// Enumerations: every name with its number, both directions, and nothing else valid.
struct EnumCase {
  std::string label;
  std::vector<std::pair<std::string, int>> values;
  std::function<bool(int)> valid;
  std::function<std::string(int)> nameOf;
  std::function<std::optional<int>(const std::string&)> parse;
};

#define TAVREL_ENUM_CASE(ns, E, ...)                                             \
  EnumCase {                                                                     \
#E, {__VA_ARGS__}, [](int v) { return ns::E##_IsValid(v); },                   \
        [](int v) { return ns::E##_Name(v); }, [](const std::string& text) {       \
          ns::E value{};                                                           \
          return ns::E##_Parse(text, &value) ? std::optional<int>(value) : std::nullopt; \
        } \
  }

std::vector<EnumCase> enumCases() {
  return {
      TAVREL_ENUM_CASE(pb, Header_Code, {"UNKNOWN_RESPONSE", 0}, {"OK", 200}, {"ACCEPTED", 202}, {"BAD_REQUEST", 400},
                       {"UNAUTHORIZED", 401}, {"FORBIDDEN", 403}, {"NOT_FOUND", 404}, {"CONFLICT", 409},
                       {"INTERNAL_ERROR", 500}, {"NOT_IMPLEMENTED", 501}, {"UNAVAILABLE", 503}),
      TAVREL_ENUM_CASE(cs, MessageSort, {"MESSAGE_SORT", 1}),
      TAVREL_ENUM_CASE(
          cs, MessageType, {"UNKNOWN_MESSAGE", 0}, {"LIBRARY_INFO_REQUEST", 1}, {"LIBRARY_INFO_RESPONSE", 2},
          {"AUTH_INFO_REQUEST", 3}, {"AUTH_INFO_RESPONSE", 4}, {"GET_USER_STATS_REQUEST", 15},
          {"GET_USER_STATS_RESPONSE", 16}, {"UPDATE_USER_STAT_REQUEST", 17}, {"UPDATE_USER_STAT_RESPONSE", 18},
          {"DELETE_USER_STATS_REQUEST", 19}, {"DELETE_USER_STATS_RESPONSE", 20}, {"GET_GLOBAL_STATS_REQUEST", 21},
          {"GET_GLOBAL_STATS_RESPONSE", 22}, {"GET_USER_ACHIEVEMENTS_REQUEST", 23},
          {"GET_USER_ACHIEVEMENTS_RESPONSE", 24}, {"UNLOCK_USER_ACHIEVEMENT_REQUEST", 25},
          {"UNLOCK_USER_ACHIEVEMENT_RESPONSE", 26}, {"CLEAR_USER_ACHIEVEMENT_REQUEST", 27},
          {"CLEAR_USER_ACHIEVEMENT_RESPONSE", 28}, {"DELETE_USER_ACHIEVEMENTS_REQUEST", 29},
          {"DELETE_USER_ACHIEVEMENTS_RESPONSE", 30}, {"GET_LEADERBOARDS_REQUEST", 31},
          {"GET_LEADERBOARDS_RESPONSE", 32}, {"GET_LEADERBOARD_ENTRIES_GLOBAL_REQUEST", 33},
          {"GET_LEADERBOARD_ENTRIES_AROUND_USER_REQUEST", 34}, {"GET_LEADERBOARD_ENTRIES_FOR_USERS_REQUEST", 35},
          {"GET_LEADERBOARD_ENTRIES_RESPONSE", 36}, {"SET_LEADERBOARD_SCORE_REQUEST", 37},
          {"SET_LEADERBOARD_SCORE_RESPONSE", 38}, {"AUTH_STATE_CHANGE_NOTIFICATION", 39},
          {"GET_LEADERBOARDS_BY_KEY_REQUEST", 40}, {"CREATE_LEADERBOARD_REQUEST", 41},
          {"CREATE_LEADERBOARD_RESPONSE", 42}, {"GET_USER_TIME_PLAYED_REQUEST", 43},
          {"GET_USER_TIME_PLAYED_RESPONSE", 44}, {"SHARE_FILE_REQUEST", 47}, {"SHARE_FILE_RESPONSE", 48},
          {"START_OVERLAY_SESSION_REQUEST", 49}, {"START_GAME_SESSION_REQUEST", 49},
          {"START_OVERLAY_SESSION_RESPONSE", 50}, {"START_GAME_SESSION_RESPONSE", 50},
          {"START_STORAGE_SYNCHRONIZATION_REQUEST", 51}, {"START_STORAGE_SYNCHRONIZATION_RESPONSE", 52},
          {"STORAGE_SYNCHRONIZATION_PROGRESS_NOTIFICATION", 53}, {"STORAGE_SYNCHRONIZATION_SUCCESS_NOTIFICATION", 54},
          {"STORAGE_SYNCHRONIZATION_FAILURE_NOTIFICATION", 55}, {"ABORT_STORAGE_SYNCHRONIZATION_REQUEST", 56},
          {"ABORT_STORAGE_SYNCHRONIZATION_RESPONSE", 57}, {"OVERLAY_STATE_CHANGE_NOTIFICATION", 58},
          {"CONFIGURE_ENVIRONMENT_REQUEST", 59}, {"CONFIGURE_ENVIRONMENT_RESPONSE", 60},
          {"GET_CACHED_USER_ACHIEVEMENTS_REQUEST", 61}, {"GAME_JOIN_REQUEST_NOTIFICATION", 62}),
      TAVREL_ENUM_CASE(cs, Bitness, {"BITNESS_UNDEFINED", 0}, {"BITNESS_32_BIT", 1}, {"BITNESS_64_BIT", 2}),
      TAVREL_ENUM_CASE(cs, CompilerType, {"COMPILER_TYPE_UNDEFINED", 0}, {"COMPILER_TYPE_CLANG", 1},
                       {"COMPILER_TYPE_GCC", 2}, {"COMPILER_TYPE_MSVC", 3}),
      TAVREL_ENUM_CASE(cs, UpdateStatus, {"UNKNOWN_UPDATE_STATUS", 0}, {"UPDATE_PENDING", 1}, {"UPDATE_FAILED", 2},
                       {"UPDATE_COMPLETE", 3}),
      TAVREL_ENUM_CASE(cs, PlatformType, {"PLATFORM_TYPE_UNDEFINED", 0}, {"PLATFORM_TYPE_TAVREL", 1},
                       {"PLATFORM_TYPE_STEAM", 2}),
      TAVREL_ENUM_CASE(cs, EnvironmentType, {"ENVIRONMENT_PRODUCTION", 0}, {"ENVIRONMENT_TEST", 1},
                       {"ENVIRONMENT_PREPROD", 2}),
      TAVREL_ENUM_CASE(cs, Region, {"REGION_WORLD_WIDE", 0}, {"REGION_CHINA", 1}),
      TAVREL_ENUM_CASE(cs, ValueType, {"VALUE_TYPE_UNDEFINED", 0}, {"VALUE_TYPE_INT", 1}, {"VALUE_TYPE_FLOAT", 2},
                       {"VALUE_TYPE_AVGRATE", 3}),
      TAVREL_ENUM_CASE(cs, SortMethod, {"SORT_METHOD_UNDEFINED", 0}, {"SORT_METHOD_ASCENDING", 1},
                       {"SORT_METHOD_DESCENDING", 2}),
      TAVREL_ENUM_CASE(cs, DisplayType, {"DISPLAY_TYPE_UNDEFINED", 0}, {"DISPLAY_TYPE_NUMERIC", 1},
                       {"DISPLAY_TYPE_TIME_SECONDS", 2}, {"DISPLAY_TYPE_TIME_MILLISECONDS", 3}),
      TAVREL_ENUM_CASE(cs, SynchronizationPolicy, {"SYNCHRONIZATION_POLICY_FAIL_ON_CONFLICT", 0},
                       {"SYNCHRONIZATION_POLICY_PREFER_LOCAL", 1}, {"SYNCHRONIZATION_POLICY_PREFER_REMOTE", 2},
                       {"SYNCHRONIZATION_POLICY_SKIP_CONFLICTS", 3}),
      TAVREL_ENUM_CASE(cs, SynchronizationModifierFlag, {"SYNCHRONIZATION_MODIFIER_DO_NOT_PULL", 1},
                       {"SYNCHRONIZATION_MODIFIER_DO_NOT_PUSH", 2}, {"SYNCHRONIZATION_MODIFIER_RESTORE_MISSING", 4},
                       {"SYNCHRONIZATION_MODIFIER_DO_NOT_USE_DATABASE", 8},
                       {"SYNCHRONIZATION_MODIFIER_VERIFY_LOCAL_DATA", 16},
                       {"SYNCHRONIZATION_MODIFIER_DISABLE_LOCAL_DELETION", 32}),
      TAVREL_ENUM_CASE(cs, StartGameSessionRequest_OverlaySupport, {"OVERLAY_SUPPORT_NOT_AVAILABLE", 0},
                       {"OVERLAY_SUPPORT_DISABLED", 1}, {"OVERLAY_SUPPORT_ENABLED", 2}),
      TAVREL_ENUM_CASE(cs, OverlayStateChangeNotification_OverlayState, {"OVERLAY_STATE_NOT_SUPPORTED", 0},
                       {"OVERLAY_STATE_DISABLED", 1}, {"OVERLAY_STATE_FAILED_TO_INITIALIZE", 2},
                       {"OVERLAY_STATE_INITIALIZED", 3}),
      TAVREL_ENUM_CASE(cs, StorageSynchronizationFailureNotification_FailureReason, {"FAILURE_REASON_UNDEFINED", 0},
                       {"FAILURE_REASON_CONFLICT", 1}, {"FAILURE_REASON_ABORTED", 2},
                       {"FAILURE_REASON_QUOTA_EXCEEDED", 3}, {"FAILURE_REASON_NO_DISC_SPACE", 4}),
      TAVREL_ENUM_CASE(wb, MessageSort, {"MESSAGE_SORT", 2}),
      TAVREL_ENUM_CASE(wb, MessageType, {"UNKNOWN_MESSAGE", 0}, {"AUTH_REQUEST", 1}, {"AUTH_RESPONSE", 2},
                       {"SUBSCRIBE_TOPIC_REQUEST", 3}, {"SUBSCRIBE_TOPIC_RESPONSE", 4}, {"MESSAGE_FROM_TOPIC", 5}),
      TAVREL_ENUM_CASE(ofc, MessageSort, {"MESSAGE_SORT", 7}),
      TAVREL_ENUM_CASE(ofc, MessageType, {"UNKNOWN_MESSAGE", 0}, {"OVERLAY_FRONTEND_INIT_DATA", 1},
                       {"OVERLAY_FRONTEND_INIT_DATA_REQUEST", 2}, {"OVERLAY_FRONTEND_INIT_DATA_RESPONSE", 3},
                       {"OVERLAY_TO_CLIENT_REQUEST", 4}, {"OVERLAY_TO_CLIENT_RESPONSE", 5},
                       {"CLIENT_TO_OVERLAY_REQUEST", 6}, {"CLIENT_TO_OVERLAY_RESPONSE", 7}),
      TAVREL_ENUM_CASE(ps, MessageSort, {"MESSAGE_SORT", 4}),
      TAVREL_ENUM_CASE(
          ps, MessageType, {"UNKNOWN_MESSAGE", 0}, {"LAUNCH_ELEVATED_REQUEST", 1}, {"LAUNCH_ELEVATED_RESPONSE", 2},
          {"FIX_DIRECTORY_PRIVILEGES_REQUEST", 3}, {"FIX_DIRECTORY_PRIVILEGES_RESPONSE", 4},
          {"CREATE_DIRECTORY_REQUEST", 5}, {"CREATE_DIRECTORY_RESPONSE", 6}, {"QUERY_PROCESSES_INFO_REQUEST", 7},
          {"QUERY_PROCESSES_INFO_RESPONSE", 8}, {"DELETE_SERVICE_REQUEST", 11}, {"DELETE_SERVICE_RESPONSE", 12},
          {"MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_REQUEST", 13}, {"MOVE_AND_VERIFY_GLOBAL_DEPENDENCY_RESPONSE", 14},
          {"KILL_PROCESS_REQUEST", 15}, {"KILL_PROCESS_RESPONSE", 16}, {"WRITE_VULKAN_REGISTRY_KEYS_REQUEST", 19},
          {"WRITE_VULKAN_REGISTRY_KEYS_RESPONSE", 20}, {"WAIT_FOR_EXIT_REQUEST", 21}, {"WAIT_FOR_EXIT_RESPONSE", 22},
          {"SET_UP_TAVREL_FILES_AND_DIRECTORIES_REQUEST", 23}, {"SET_UP_TAVREL_FILES_AND_DIRECTORIES_RESPONSE", 24},
          {"UPDATE_VERSION_IN_REGISTRY_REQUEST", 25}, {"UPDATE_VERSION_IN_REGISTRY_RESPONSE", 26},
          {"DELETE_LOCK_FILES_REQUEST", 27}, {"DELETE_LOCK_FILES_RESPONSE", 28},
          {"DELETE_STALE_LOCK_FILES_REQUEST", 29}, {"DELETE_STALE_LOCK_FILES_RESPONSE", 30},
          {"REMOVE_COMPATIBILITY_FLAGS_REQUEST", 31}, {"REMOVE_COMPATIBILITY_FLAGS_RESPONSE", 32}),
      TAVREL_ENUM_CASE(ps, MoveAndVerifyGlobalDependencyResponse_Result, {"SUCCESS", 0}, {"MOVE_FAILURE", 1},
                       {"VERIFICATION_FAILURE", 2}),
  };
}

TEST(MessageSchema, EnumerationsHaveExactlyTheirNamesAndNumbers) {
  for (const auto& enumeration : enumCases()) {
    SCOPED_TRACE(enumeration.label);
    std::set<int> numbers;
    for (const auto& [name, number] : enumeration.values) {
      EXPECT_EQ(enumeration.parse(name), number) << name;
      // Where two names share a number, the first declared is the number's name.
      if (numbers.insert(number).second) {
        EXPECT_EQ(enumeration.nameOf(number), name);
      }
    }
    EXPECT_EQ(enumeration.parse("NO_SUCH_NAME"), std::nullopt);
    for (int number = -2; number <= *numbers.rbegin() + 3; ++number) {
      EXPECT_EQ(enumeration.valid(number), numbers.count(number) == 1) << number;
      if (numbers.count(number) == 0) {
        EXPECT_EQ(enumeration.nameOf(number), "") << number;
      }
    }
  }
}

}  // namespace
