#include "peer/tavrel_common/security_provider.h"

#include <algorithm>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/security/crypto.h"

namespace tavrel::common_1_92_2 {

namespace security::raknet {

bool GenerateServerKey(unsigned char* publicKey, unsigned char* privateKey) {
  zarn_1_92_2::security::openssl::SignatureEcdsap384 signature;
  zarn_1_92_2::security::PublicKey publicBytes{};
  zarn_1_92_2::security::PrivateKey privateBytes{};
  if (!signature.GeneratePrivKey() || !signature.GetPubKey(publicBytes) || !signature.GetPrivKey(privateBytes)) {
    return false;
  }
  std::copy(publicBytes.begin(), publicBytes.end(), publicKey);
  std::copy(privateBytes.begin(), privateBytes.end(), privateKey);
  return true;
}

bool SecurityProviderImpl::GenerateServerKey(unsigned char* publicKey, unsigned char* privateKey) {
  return raknet::GenerateServerKey(publicKey, privateKey);
}

}  // namespace security::raknet

bool SecurityProviderFactory::IsConnectivityModeSupported(ConnectivityMode mode) {
  return mode == ConnectivityMode::RAKNET_DEFAULT || mode == ConnectivityMode::RAKNET_AES256;
}

SecurityProviderInterface* SecurityProviderFactory::CreateSecurityProvider(ConnectivityMode mode) {
  if (mode == ConnectivityMode::RAKNET_AES256) return new security::raknet::SecurityProviderImpl();
  return nullptr;
}

void SecurityKeyProvider::Initialize(SecurityProviderInterface* provider) {
  if (provider != nullptr) {
    std::string privateKey(static_cast<std::size_t>(provider->PRIVATE_KEY_BYTES()), '\0');
    std::string publicKey(static_cast<std::size_t>(provider->PUBLIC_KEY_BYTES()), '\0');
    if (!provider->GenerateServerKey(reinterpret_cast<unsigned char*>(publicKey.data()),
                                     reinterpret_cast<unsigned char*>(privateKey.data()))) {
      throw zarn_1_92_2::RuntimeError("Failed to generate security keys");
    }
    privateKey_ = std::move(privateKey);
    publicKey_ = std::move(publicKey);
  }
  initialized_ = true;
}

}  // namespace tavrel::common_1_92_2
