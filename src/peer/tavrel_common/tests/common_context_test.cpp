#include "peer/tavrel_common/common_context.h"

#include <gtest/gtest.h>

#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/security/crypto.h"

namespace tavrel::common_1_92_2 {
namespace {

// Refuses to make keys until told otherwise.
class FlakyKeysContext : public CommonContext {
public:
  using CommonContext::CommonContext;
  bool generationWorks = false;

protected:
  std::unique_ptr<SecurityProviderInterface> CreateSecurityProvider(ConnectivityMode mode) const override {
    if (generationWorks) return CommonContext::CreateSecurityProvider(mode);
    return std::make_unique<security::raknet::SecurityProviderBase>();
  }
};

template <typename Array>
Array ToArray(const std::string& bytes) {
  Array array{};
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

TEST(CommonContextTest, EachModeMakesItsKeyPairOnce) {
  CommonContext context("client", "secret", nullptr, std::nullopt);
  EXPECT_FALSE(context.HasConnectivityMode());
  context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
  const std::string firstPublic = context.GetSecurityKeyProvider().GetPublicKey();
  const std::string firstPrivate = context.GetSecurityKeyProvider().GetPrivateKey();
  EXPECT_EQ(firstPublic.size(), 96u);
  EXPECT_EQ(firstPrivate.size(), 144u);
  EXPECT_EQ(firstPrivate.substr(0, 96), firstPublic);

  context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
  EXPECT_EQ(context.GetSecurityKeyProvider().GetPublicKey(), firstPublic);

  context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_DEFAULT);
  EXPECT_EQ(context.GetConnectivityMode(), ConnectivityMode::RAKNET_DEFAULT);
  EXPECT_TRUE(context.GetSecurityKeyProvider().IsInitialized());
  EXPECT_TRUE(context.GetSecurityKeyProvider().GetPublicKey().empty());

  context.ClearConnectivityMode();
  EXPECT_FALSE(context.HasConnectivityMode());
  context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
  EXPECT_EQ(context.GetSecurityKeyProvider().GetPublicKey(), firstPublic);
}

TEST(CommonContextTest, TheKeyPairIsARealP384Pair) {
  CommonContext context;
  context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
  const SecurityKeyProvider& keys = context.GetSecurityKeyProvider();
  zarn_1_92_2::security::openssl::SignatureEcdsap384 signer;
  ASSERT_TRUE(signer.SetPrivKey(ToArray<zarn_1_92_2::security::PrivateKey>(keys.GetPrivateKey())));
  const std::uint8_t digest[48] = {1, 2, 3};
  zarn_1_92_2::security::Signature signature{};
  ASSERT_TRUE(signer.GetSignedHash(digest, sizeof digest, signature));
  const zarn_1_92_2::security::openssl::SignatureEcdsap384 verifier;
  EXPECT_TRUE(verifier.VerifySignature(ToArray<zarn_1_92_2::security::PublicKey>(keys.GetPublicKey()), digest,
                                       sizeof digest, signature));
}

TEST(CommonContextTest, WithoutAModeThereIsNoModeAndNoKeyPair) {
  CommonContext context;
  EXPECT_THROW(context.GetConnectivityMode(), zarn_1_92_2::InvalidStateError);
  EXPECT_THROW(context.GetSecurityKeyProvider(), zarn_1_92_2::InvalidStateError);
}

TEST(CommonContextTest, AFailedKeyGenerationIsTriedAgain) {
  FlakyKeysContext context;
  try {
    context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
    FAIL() << "no error";
  } catch (const zarn_1_92_2::RuntimeError& error) {
    EXPECT_STREQ(error.GetMsg(), "Failed to generate security keys");
  }
  EXPECT_EQ(context.GetConnectivityMode(), ConnectivityMode::RAKNET_AES256);
  EXPECT_THROW(context.GetSecurityKeyProvider(), zarn_1_92_2::InvalidStateError);

  context.generationWorks = true;
  context.SetConnectivityModeAndConfigureSecurity(ConnectivityMode::RAKNET_AES256);
  EXPECT_EQ(context.GetSecurityKeyProvider().GetPublicKey().size(), 96u);
}

TEST(CommonContextTest, SecurityProvidersByMode) {
  EXPECT_TRUE(SecurityProviderFactory::IsConnectivityModeSupported(ConnectivityMode::RAKNET_DEFAULT));
  EXPECT_TRUE(SecurityProviderFactory::IsConnectivityModeSupported(ConnectivityMode::RAKNET_AES256));
  EXPECT_FALSE(SecurityProviderFactory::IsConnectivityModeSupported(static_cast<ConnectivityMode>(2)));
  EXPECT_EQ(SecurityProviderFactory::CreateSecurityProvider(ConnectivityMode::RAKNET_DEFAULT), nullptr);
  const std::unique_ptr<SecurityProviderInterface> provider(
      SecurityProviderFactory::CreateSecurityProvider(ConnectivityMode::RAKNET_AES256));
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->GetSecurityID(), "ZARN.ECDH-P384.AES256CBC.SHA256");
}

TEST(CommonContextTest, HttpClients) {
  auto root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  auto application = std::make_shared<zarn_1_92_2::ApplicationInfo>(
      "TavrelPeer", "1.92.2", std::vector<zarn_1_92_2::ApplicationInfo::Extension>{});
  zarn_1_92_2::DataProcessorManager manager;
  CommonContext context("client", "secret", &manager, std::nullopt);
  zarn_1_92_2::HttpClientConfiguration none;
  none.SetThreadCount(0);
  context.Initialize(root, none, application, std::make_shared<zarn::Random>());
  EXPECT_EQ(context.GetLoggerRoot(), root);
  EXPECT_FALSE(context.GetRawHttpClient());

  zarn_1_92_2::HttpClientConfiguration two;
  two.SetThreadCount(2);
  context.Initialize(root, two, application, std::make_shared<zarn::Random>());
  const auto raw = context.GetRawHttpClient();
  ASSERT_TRUE(raw);
  context.SetHttpClient(raw);
  context.ClearHttpClient();
  EXPECT_FALSE(context.GetHttpClient());
  EXPECT_EQ(context.GetRawHttpClient(), raw);

  auto endpoints = EndpointProvider::CreateForTestEnvWorldWide();
  context.Configure(endpoints);
  EXPECT_EQ(context.GetEndpointProvider(), endpoints);
  EXPECT_EQ(context.GetClientID(), "client");
  EXPECT_EQ(context.GetClientSecret(), "secret");
}

}  // namespace
}  // namespace tavrel::common_1_92_2
