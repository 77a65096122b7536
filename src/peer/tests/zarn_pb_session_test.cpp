#include "peer/tavrel_common/zarn_pb_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "peer/tests/service_stand_in.h"
#include "peer/zarn_utils/error.h"

namespace tavrel::peer {
namespace {

using testing::ServiceStandIn;

class TestSession : public common_1_92_2::BaseZarnPbSession {
public:
  using BaseZarnPbSession::BaseZarnPbSession;
};

// Sort 1: type 20 answers with its content, type 21 throws.
class EchoHandler : public common_1_92_2::BaseZarnPbMessageHandler {
public:
  EchoHandler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> root, TestSession* session, std::uint32_t type)
      : BaseZarnPbMessageHandler("EchoHandler", std::move(root)), session_(session), type_(type) {}

  void HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override {
    ++handled;
    if (type_ == 21) throw std::runtime_error("broken");
    if (message->GetMessageID() == 0) return;
    auto response = std::make_shared<zarn_1_92_2::ZarnPbResponseMessage>();
    response->SetSort(1);
    response->SetType(type_);
    response->SetReferenceMessageID(message->GetMessageID());
    response->SetCode(zarn_1_92_2::ZarnPbResponseCode::OK);
    response->SetContent("echo:" + message->GetContent());
    session_->GetConnection()->SendResponseMessage(response);
  }
  std::uint32_t GetMessageSort() const override { return 1; }
  std::uint32_t GetMessageType() const override { return type_; }

  int handled = 0;

private:
  TestSession* session_;
  std::uint32_t type_;
};

class PeerZarnPbSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    session->GetMessageHandlerRegistry().RegisterHandler(echo);
    session->GetMessageHandlerRegistry().RegisterHandler(thrower);
    stand.connection->Initialize(session->CreateMessageListener());
    stand.Connect();
  }

  ServiceStandIn stand;
  std::shared_ptr<TestSession> session =
      std::make_shared<TestSession>("CommunicationServiceZarnPbSession", stand.root, stand.connection);
  std::shared_ptr<EchoHandler> echo = std::make_shared<EchoHandler>(stand.root, session.get(), 20);
  std::shared_ptr<EchoHandler> thrower = std::make_shared<EchoHandler>(stand.root, session.get(), 21);
};

TEST_F(PeerZarnPbSessionTest, RequestsAreAnsweredByTheirHandlerOr501Or500OverARealLink) {
  struct Case {
    std::uint32_t sort;
    std::uint32_t type;
    std::uint32_t code;
    std::string content;
  };
  const std::vector<Case> cases = {
      {1, 20, 200, "echo:hi"},
      {1, 22, 501, ""},  // no handler of the type
      {6, 1, 501, ""},   // no handler of the sort
      {1, 21, 500, ""},  // the handler throws
  };
  std::uint32_t id = 7;
  for (const auto& each : cases) {
    stand.Push(each.sort, each.type, id, "hi");
    const auto [header, content] = stand.Receive();
    EXPECT_EQ(header.rseq, id) << each.type;
    EXPECT_EQ(header.sort, each.sort);
    EXPECT_EQ(header.type, each.type);
    EXPECT_EQ(header.code.value_or(200), each.code) << each.sort << "/" << each.type;
    EXPECT_EQ(content, each.content);
    ++id;
  }
  EXPECT_TRUE(stand.root->Logged("No handlers registered for message type 22"));
  EXPECT_TRUE(stand.root->Logged("No handlers registered for message sort 6"));
  EXPECT_TRUE(stand.root->Logged("Failed to handle request: sort=6, type=1, id=9"));
  EXPECT_TRUE(stand.root->Logged("std::exception=broken"));
}

TEST_F(PeerZarnPbSessionTest, AdHocMessagesAreNeverAnswered) {
  stand.Push(6, 1, 0, "");
  stand.Push(1, 21, 0, "");
  ASSERT_TRUE(stand.Pump([&] { return thrower->handled == 1; }));
  EXPECT_TRUE(stand.SentNothing());
  EXPECT_TRUE(stand.root->Logged("Failed to handle request: sort=6, type=1, id=0"));
}

TEST_F(PeerZarnPbSessionTest, RegistrationRulesAndASessionThatIsGone) {
  auto second = std::make_shared<EchoHandler>(stand.root, session.get(), 20);
  EXPECT_THROW(session->GetMessageHandlerRegistry().RegisterHandler(second), zarn_1_92_2::InvalidStateError);
  session->GetMessageHandlerRegistry().UnregisterHandler(echo);
  session->GetMessageHandlerRegistry().UnregisterHandler(thrower);
  stand.Push(1, 20, 3, "");
  EXPECT_EQ(stand.Receive().first.code.value_or(200), 501u);
  EXPECT_TRUE(stand.root->Logged("No handlers registered for message sort 1"));

  session.reset();
  stand.Push(1, 20, 4, "");
  EXPECT_TRUE(stand.SentNothing());
  EXPECT_FALSE(stand.root->Logged("id=4")) << "dropped without a line";
}

}  // namespace
}  // namespace tavrel::peer
