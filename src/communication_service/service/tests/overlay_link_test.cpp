// What the service sends to an overlay on its own: achievement notices and the shutdown.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "communication_service/service/overlay_link.h"
#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "protocols/overlay_for_service.pb.h"

namespace tavrel::communication_service {
namespace {

namespace ofs = protocols::overlay_for_service;

class RecordingOverlayConnection : public zarn::IZarnPbConnection {
public:
  void Initialize(std::shared_ptr<zarn::IZarnPbMessageListener>) override {}
  bool IsInitialized() const override { return true; }
  void SetListener(std::shared_ptr<zarn::IZarnPbConnectionListener>) override {}
  void SendAdHocMessage(std::shared_ptr<zarn::ZarnPbMessage> message) override { sent.push_back(std::move(message)); }
  void SendRequestMessage(std::shared_ptr<zarn::ZarnPbRequestMessage>,
                          std::shared_ptr<zarn::IZarnPbResponseListener>) override {}
  void SendResponseMessage(std::shared_ptr<zarn::ZarnPbResponseMessage>) override {}
  void Close() override {}

  std::vector<std::shared_ptr<zarn::ZarnPbMessage>> sent;
};

TEST(OverlayClient, SendsAchievementNoticesInWholeSecondsAndTheShutdown) {
  auto connection = std::make_shared<RecordingOverlayConnection>();
  OverlayClient client(std::make_shared<zarn::FakeLoggerRoot>(), connection);
  common::UserAchievement achievement;
  achievement.SetAchievementID(common::UserAchievementID(42));
  achievement.SetKey("first_blood");
  achievement.SetName("First blood");
  achievement.SetDescription("");
  achievement.SetImageUrlLocked("https://images.example/l.png");
  achievement.SetImageUrlUnlocked("https://images.example/u.png");
  achievement.SetVisibleWhileLocked(true);
  achievement.SetUnlockTime(zarn::Time(1'700'000'000'123'456));
  client.SendAchievementUnlocked(achievement);
  client.SendShutdown();

  ASSERT_EQ(2u, connection->sent.size());
  const auto& notice = *connection->sent[0];
  EXPECT_EQ(3u, notice.GetSort());
  EXPECT_EQ(static_cast<std::uint32_t>(ofs::NOTIFY_ACHIEVEMENT_UNLOCKED), notice.GetType());
  EXPECT_EQ(0u, notice.GetMessageID());
  ofs::NotifyAchievementUnlocked content;
  ASSERT_TRUE(content.ParseFromString(notice.GetContent()));
  EXPECT_EQ(42u, content.achievement_id());
  EXPECT_EQ("first_blood", content.key());
  EXPECT_EQ("", content.description());
  EXPECT_TRUE(content.visible_while_locked());
  EXPECT_EQ(1'700'000'000u, content.unlock_time());

  EXPECT_EQ(static_cast<std::uint32_t>(ofs::SHUTDOWN), connection->sent[1]->GetType());
  EXPECT_TRUE(connection->sent[1]->GetContent().empty());
}

}  // namespace
}  // namespace tavrel::communication_service
