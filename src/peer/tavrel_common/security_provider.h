#pragma once
// Security of lobby connections by connectivity mode: the provider of the RakNet handshake for
// "RakNet.AES256" (ECDH and ECDSA on P-384, AES-256-CBC, SHA-256), the factory that picks the
// provider of a mode, and the key pair that a peer keeps per mode.
//
//   std::unique_ptr<SecurityProviderInterface> provider(
//       SecurityProviderFactory::CreateSecurityProvider(ConnectivityMode::RAKNET_AES256));
//   SecurityKeyProvider keys;
//   keys.Initialize(provider.get());          // a fresh key pair; throws RuntimeError when none can be made
//   send(keys.GetPublicKey());                // 96 bytes: X and Y of the point
//
// Keys are byte strings: a public key of 96 bytes (X ‖ Y) and a private key blob of 144 bytes
// (the public key ‖ the scalar). "RakNet.default" has no provider and no keys.

#include <memory>
#include <string>

#include "peer/tavrel_common/enum_converters.h"

namespace tavrel::common_1_92_2 {

class SecurityProviderInterface {
public:
  virtual ~SecurityProviderInterface() = default;
  virtual int PUBLIC_KEY_BYTES() const = 0;
  virtual int PRIVATE_KEY_BYTES() const = 0;
  // Writes a new key pair into buffers of the two sizes; false when none can be made.
  virtual bool GenerateServerKey(unsigned char* publicKey, unsigned char* privateKey) = 0;
  // Names the scheme in the handshake.
  virtual std::string GetSecurityID() const = 0;
};

namespace security::raknet {

// The sizes and name of the "RakNet.AES256" scheme, without key generation.
class SecurityProviderBase : public SecurityProviderInterface {
public:
  int PUBLIC_KEY_BYTES() const override { return 96; }
  int PRIVATE_KEY_BYTES() const override { return 144; }
  bool GenerateServerKey(unsigned char*, unsigned char*) override { return false; }
  std::string GetSecurityID() const override { return "ZARN.ECDH-P384.AES256CBC.SHA256"; }
};

// Over the utilities' OpenSSL wrappers.
class SecurityProviderImpl : public SecurityProviderBase {
public:
  bool GenerateServerKey(unsigned char* publicKey, unsigned char* privateKey) override;
};

// A fresh ECDSA P-384 key pair in the scheme's layouts.
bool GenerateServerKey(unsigned char* publicKey, unsigned char* privateKey);

}  // namespace security::raknet

class SecurityProviderFactory {
public:
  static bool IsConnectivityModeSupported(ConnectivityMode mode);
  // Owned by the caller; null for every mode without a provider ("RakNet.default" and unknown ones).
  static SecurityProviderInterface* CreateSecurityProvider(ConnectivityMode mode);
};

// The key pair of one connectivity mode.
class SecurityKeyProvider {
public:
  // Generates the provider's key pair, or keeps no keys without a provider; then marks itself
  // initialised. Throws zarn_1_92_2::RuntimeError "Failed to generate security keys".
  void Initialize(SecurityProviderInterface* provider);

  bool IsInitialized() const { return initialized_; }
  // A credential: never logged.
  const std::string& GetPrivateKey() const { return privateKey_; }
  const std::string& GetPublicKey() const { return publicKey_; }

private:
  std::string privateKey_;
  std::string publicKey_;
  bool initialized_ = false;
};

}  // namespace tavrel::common_1_92_2
