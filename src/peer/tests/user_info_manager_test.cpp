#include "peer/user_info_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "peer/facade/facade_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/tavrel_peer_configuration.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::peer {
namespace {

using UserInfos = IUserInfoGetInfoListener::UserInfos;

common_1_92_2::UserInfo Info(std::uint64_t id, const std::string& name) {
  common_1_92_2::UserInfo info;
  info.SetUserID(testing::User(id));
  info.SetUserName(name);
  return info;
}

class UserInfoManagerTest : public testing::PeerContextFixture {
protected:
  // As the user information client and the sign-in operations call them: through the internal registry.
  void Retrieved(const UserInfos& users) {
    application.GetListenerRegistry()->CallListeners<IUserInfoGetInfoListener>(
        [&](IUserInfoGetInfoListener& listener) { listener.OnGetInfoSuccess(users); });
  }
  void SignIn(std::uint64_t user) {
    application.GetListenerRegistry()->CallListeners<ISignInOperationListener>(
        [&](ISignInOperationListener& listener) { listener.OnAuthSuccess(Info(user, "me"), false); });
  }
  void Lose() {
    application.GetListenerRegistry()->CallListeners<zarn_1_92_2::IAuthLostInternalListener>(
        [](zarn_1_92_2::IAuthLostInternalListener& listener) { listener.OnAuthLost(); });
  }
  long Events() const { return root->Count("UserInfosRetrieveFacadeEvent"); }
  void SetRemote(const std::string& text) {
    zarn_1_92_2::JsonObject document;
    ASSERT_TRUE(zarn_1_92_2::JsonObject::Parse(text, document));
    application.SetRemoteConfiguration(document);
    ASSERT_TRUE(application.Reconfigure());
  }

  std::shared_ptr<facade::FacadeContext> facade = ConnectFacade();
  UserInfoManager manager{root, context.get()};
};

TEST_F(UserInfoManagerTest, InformationReachesTheGameOnlyWhileSignedIn) {
  const UserInfos two{{testing::User(1), Info(1, "ann")}, {testing::User(2), Info(2, "bob")}};
  Retrieved(two);
  EXPECT_EQ(Events(), 0) << "before any sign-in";

  SignIn(9);
  application.GetListenerRegistry()->CallListeners<IUserInfoGetInfoListener>(
      [](IUserInfoGetInfoListener& listener) { listener.OnGetInfoFailure(zarn_1_92_2::FailureReason::NOT_FOUND); });
  EXPECT_EQ(Events(), 0);
  EXPECT_TRUE(root->Logged("OnGetInfoFailure"));
  EXPECT_TRUE(manager.IsSignedIn()) << "a failure leaves the sign-in as it was";

  Retrieved(two);
  EXPECT_EQ(Events(), 1) << "one event for the whole batch";
  facade->ProcessData();
  ASSERT_EQ(facade->GetUserInfos().size(), 2u);
  EXPECT_EQ(facade->GetUserInfos()[testing::User(2)].GetUserName(), "bob");

  Lose();
  EXPECT_FALSE(manager.IsSignedIn());
  Retrieved(two);
  EXPECT_EQ(Events(), 1) << "after the sign-in was lost";
}

TEST_F(UserInfoManagerTest, SignInAppliesTheUsersRemoteOverridesOnlyWhenRemoteConfigurationIsOn) {
  const std::string overrides =
      R"("peer_type": "xbox", "user_overrides": [{"user_ids": ["7"], "content": {"peer_type": "ios"}}])";
  SetRemote(R"({"content": {"remote_configuration_enabled": false, )" + overrides + "}}");
  const auto off = application.GetConfiguration();
  ASSERT_FALSE(off->IsRemoteConfigurationEnabled());
  SignIn(7);
  EXPECT_TRUE(manager.IsSignedIn());
  EXPECT_EQ(application.GetConfiguration(), off) << "no reconfiguration";

  SetRemote(R"({"content": {)" + overrides + "}}");
  EXPECT_EQ(application.GetConfiguration()->GetPeerType(), common_1_92_2::PeerType::XBOX);
  const auto before = application.GetConfiguration();
  SignIn(7);
  const auto after = application.GetConfiguration();
  EXPECT_NE(after, before) << "reconfigured";
  EXPECT_EQ(after->GetPeerType(), common_1_92_2::PeerType::IOS);
  SignIn(8);
  EXPECT_NE(application.GetConfiguration(), after) << "once per sign-in";
  EXPECT_EQ(application.GetConfiguration()->GetPeerType(), common_1_92_2::PeerType::XBOX) << "the new user's";
}

}  // namespace
}  // namespace tavrel::peer
