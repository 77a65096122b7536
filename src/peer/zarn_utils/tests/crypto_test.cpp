#include <gtest/gtest.h>

#include <openssl/bn.h>

#include <algorithm>
#include <array>
#include <string>

#include "peer/zarn_utils/encoding/encoding.h"
#include "peer/zarn_utils/security/crypto.h"

namespace {

namespace security = zarn_1_92_2::security;
namespace openssl = zarn_1_92_2::security::openssl;
using zarn_1_92_2::ZarnHex;

// Vectors made with the openssl command-line tool (OpenSSL 3.0): two P-384 key pairs from
// "ecparam -genkey", their shared secret from "pkeyutl -derive" hashed with "dgst -sha256",
// and a signature of SHA-256("peer message") by key A from "pkeyutl -sign".
constexpr const char* kPrivateA =
    "b1673de71bd871b0e548d6ba7c70d10ba6f8f8ef8317686adb04ccc1b8905cc548b8e2e8cf4e8a10b547f60900593b69";
constexpr const char* kPublicA =
    "5331f7d262227bf36ad6d17c49b260f1b4b665e10f66d5424c86a08e618e59ec4111f60bba5ec4867b6759fb781f08b7"
    "952c907a71f94f96ca13dcc3956e12eb1d818fbf580eb858305674059d2f86290ba6d0e66bbf1a25e6ff673a075b9c47";
constexpr const char* kPrivateB =
    "11aaf860df47cc29edeb585fb84529bd0dd3435db5595ba5deb6f73c57ba546b1a6cd5e91c2c7fe89479083eddf49566";
constexpr const char* kPublicB =
    "39d6140cffccf468319d0997760073563d7374797cdb8c43043ac0dfd9d0cf01c15d1a2f96ec5f0c46cdfe798cb38e51"
    "f29ec1069ac2dafb70797e43f4dc9706a5e4227bda7203047a75f41add099f8db28a2e93bc0055d16b09b964a2b057bc";
constexpr const char* kSharedSecretSha256 = "4a74bd4ff4f4ad0db937d0fb7334a3f52515ae2a907f017a055b3befa7f3cc12";
constexpr const char* kDigest = "01dd1b9aafcd8d45e2dbe54a5e81e7ef17ab338f2969a1fb984a8b5e44345593";
constexpr const char* kSignatureA =
    "4df43bba7396a951eef90fcc907e6f8376535198b7337975780ad17a853f2f6dbfc65cd28eb8e494b8253b114bb15e37"
    "46a81618c15243186b64f59a3345ec30b5f6b7c8d56ae854844cff335f4d2204d9ca155771d1b1a2827bfb759c13faa2";

template <std::size_t N>
std::array<std::uint8_t, N> Bytes(const std::string& hex) {
  const std::string bytes = ZarnHex::UnHex(hex);
  EXPECT_EQ(bytes.size(), N) << hex;
  std::array<std::uint8_t, N> array{};
  std::copy_n(bytes.begin(), std::min(N, bytes.size()), array.begin());
  return array;
}

template <std::size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
  return ZarnHex::Hex(bytes.data(), bytes.size());
}

security::PrivateKey PrivateKey(const char* publicHex, const char* scalarHex) {
  return Bytes<144>(std::string(publicHex) + scalarHex);
}

TEST(PeerCrypto, DigestsMatchTheReferenceValues) {
  openssl::Md5 md5;
  security::Hash<16> md5Hash;
  ASSERT_TRUE(md5.Update("abc", 3) && md5.Finish(md5Hash));
  EXPECT_EQ(md5Hash.ToString(), "900150983cd24fb0d6963f7d28e17f72");
  openssl::Sha256 sha256;
  security::Hash<32> sha256Hash;
  ASSERT_TRUE(sha256.Update("ab", 2) && sha256.Update("c", 1) && sha256.Finish(sha256Hash));
  EXPECT_EQ(sha256Hash.ToString(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(PeerCrypto, Aes256CbcMatchesTheReferenceAndPadsWholeBlocks) {
  const auto key = Bytes<32>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  const auto iv = Bytes<16>("f0e0d0c0b0a090807060504030201000");
  openssl::Aes256Cbc aes;
  ASSERT_TRUE(aes.SetEncryptionKey(key) && aes.SetDecryptionKey(key));
  const struct {
    std::string plain;
    std::string cipherHex;
  } cases[] = {{"sixteen byte msg", "f630841babe9eedbedb6c13a40ce8ac81b34915cb67867d3cb98602dd085092f"},
               {"peer lobby data!?", "4cf755e4062e11312dde349f5b79ebcd6fb173a0764bd749dd4113bfb86a69b3"}};
  for (const auto& each : cases) {
    std::uint8_t cipher[32] = {};
    ASSERT_TRUE(aes.Encrypt(reinterpret_cast<const std::uint8_t*>(each.plain.data()),
                            static_cast<std::int32_t>(each.plain.size()), iv, cipher));
    EXPECT_EQ(ZarnHex::Hex(cipher, sizeof cipher), each.cipherHex);
    std::uint8_t plain[32] = {};
    ASSERT_TRUE(aes.Decrypt(cipher, sizeof cipher, iv, plain));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), each.plain.size()), each.plain);
  }
  std::uint8_t cipher[33] = {};
  std::uint8_t plain[33] = {};
  EXPECT_FALSE(aes.Decrypt(cipher, 33, iv, plain));
  EXPECT_FALSE(aes.Decrypt(cipher, 32, iv, plain)) << "zero blocks do not end in valid padding";
  openssl::Aes256Cbc other;
  other.SetDecryptionKey(Bytes<32>(std::string(64, 'e')));
  std::uint8_t good[32] = {};
  aes.Encrypt(reinterpret_cast<const std::uint8_t*>("sixteen byte msg"), 16, iv, good);
  EXPECT_FALSE(other.Decrypt(good, 32, iv, plain)) << "wrong key, wrong padding";
}

TEST(PeerCrypto, KeysLoadAndStoreInThePeersByteLayout) {
  openssl::SharedSecretEcdhp384 a;
  ASSERT_TRUE(a.SetPrivKey(PrivateKey(kPublicA, kPrivateA)));
  security::PublicKey publicKey{};
  ASSERT_TRUE(a.GetPubKey(publicKey));
  EXPECT_EQ(Hex(publicKey), kPublicA);
  security::PrivateKey privateKey{};
  ASSERT_TRUE(a.GetPrivKey(privateKey));
  EXPECT_EQ(Hex(privateKey), std::string(kPublicA) + kPrivateA);

  openssl::SignatureEcdsap384 generated;
  ASSERT_TRUE(generated.GeneratePrivKey() && generated.GetPrivKey(privateKey));
  openssl::SignatureEcdsap384 reloaded;
  ASSERT_TRUE(reloaded.SetPrivKey(privateKey));
  security::PublicKey first{}, second{};
  ASSERT_TRUE(generated.GetPubKey(first) && reloaded.GetPubKey(second));
  EXPECT_EQ(first, second);
}

TEST(PeerCrypto, RefusesKeysThatAreNotOfTheCurveOrDoNotMatch) {
  auto offCurve = Bytes<96>(kPublicA);
  offCurve[95] ^= 1;
  EXPECT_FALSE(openssl::utils::LoadPublicKey(offCurve));
  EXPECT_TRUE(openssl::utils::LoadPublicKey(Bytes<96>(kPublicA)));
  // B's scalar under A's point would sign what A's public key never verifies.
  EXPECT_FALSE(openssl::utils::LoadPrivateKey(PrivateKey(kPublicA, kPrivateB)));
  EXPECT_FALSE(openssl::utils::LoadPrivateKey(PrivateKey(kPublicA, std::string(96, '0').c_str())));
  openssl::SharedSecretEcdhp384 a;
  ASSERT_TRUE(a.SetPrivKey(PrivateKey(kPublicA, kPrivateA)));
  EXPECT_FALSE(a.SetPrivKey(PrivateKey(kPublicB, kPrivateA)));
  EXPECT_FALSE(a.SetPeerPubKey(offCurve));
  security::PublicKey kept{};
  ASSERT_TRUE(a.GetPubKey(kept));
  EXPECT_EQ(Hex(kept), kPublicA) << "a failed load keeps the earlier key";
  security::Hash<32> hash;
  EXPECT_FALSE(a.GetSharedSecretHash(hash)) << "no peer key yet";
}

TEST(PeerCrypto, EcdhAgreesWithTheReferenceSecret) {
  openssl::SharedSecretEcdhp384 a, b;
  ASSERT_TRUE(a.SetPrivKey(PrivateKey(kPublicA, kPrivateA)) && b.SetPrivKey(PrivateKey(kPublicB, kPrivateB)));
  ASSERT_TRUE(a.SetPeerPubKey(Bytes<96>(kPublicB)) && b.SetPeerPubKey(Bytes<96>(kPublicA)));
  security::Hash<32> fromA, fromB;
  ASSERT_TRUE(a.GetSharedSecretHash(fromA) && b.GetSharedSecretHash(fromB));
  EXPECT_EQ(fromA.ToString(), kSharedSecretSha256);
  EXPECT_EQ(fromB, fromA);

  openssl::SharedSecretEcdhp384 c, d;
  security::PublicKey offerC{}, offerD{};
  ASSERT_TRUE(c.GeneratePrivKey() && d.GeneratePrivKey() && c.GetPubKey(offerC) && d.GetPubKey(offerD));
  ASSERT_TRUE(c.SetPeerPubKey(offerD) && d.SetPeerPubKey(offerC));
  security::Hash<32> fromC, fromD;
  ASSERT_TRUE(c.GetSharedSecretHash(fromC) && d.GetSharedSecretHash(fromD));
  EXPECT_EQ(fromC, fromD);
  EXPECT_NE(fromC, fromA);
}

TEST(PeerCrypto, EcdsaSignaturesVerifyWithTheSignersKeyOnly) {
  const std::string digest = ZarnHex::UnHex(kDigest);
  const auto* digestBytes = reinterpret_cast<const std::uint8_t*>(digest.data());
  openssl::SignatureEcdsap384 verifier;
  EXPECT_TRUE(verifier.VerifySignature(Bytes<96>(kPublicA), digestBytes, digest.size(), Bytes<96>(kSignatureA)));
  EXPECT_FALSE(verifier.VerifySignature(Bytes<96>(kPublicB), digestBytes, digest.size(), Bytes<96>(kSignatureA)));

  openssl::SignatureEcdsap384 signer;
  security::Signature signature{};
  EXPECT_FALSE(signer.GetSignedHash(digestBytes, digest.size(), signature)) << "no key yet";
  ASSERT_TRUE(signer.SetPrivKey(PrivateKey(kPublicA, kPrivateA)));
  ASSERT_TRUE(signer.GetSignedHash(digestBytes, digest.size(), signature));
  EXPECT_TRUE(verifier.VerifySignature(Bytes<96>(kPublicA), digestBytes, digest.size(), signature));
  for (std::size_t index : {std::size_t{0}, digest.size() - 1}) {
    std::string changed = digest;
    changed[index] ^= 0x40;
    EXPECT_FALSE(verifier.VerifySignature(Bytes<96>(kPublicA), reinterpret_cast<const std::uint8_t*>(changed.data()),
                                          changed.size(), signature));
  }
}

TEST(PeerCrypto, StoresNumbersRightAlignedOrRefusesThem) {
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  BIGNUM* number = BN_new();
  BN_set_word(number, 0x0102);
  EXPECT_TRUE(openssl::utils::StoreBigNumPadded(number, buffer, sizeof buffer));
  EXPECT_EQ(ZarnHex::Hex(buffer, sizeof buffer), "00000102");
  EXPECT_FALSE(openssl::utils::StoreBigNumPadded(number, buffer, 1));
  BN_free(number);
}

TEST(PeerEncoding, Base64RoundTripsAndRefusesTextWithoutData) {
  using zarn_1_92_2::Base64Encoder;
  using zarn_1_92_2::UrlSafeBase64Encoder;
  EXPECT_EQ(Base64Encoder::Encode("abc"), "YWJj");
  EXPECT_EQ(Base64Encoder::Encode("ab"), "YWI=");
  EXPECT_EQ(Base64Encoder::Encode("a"), "YQ==");
  std::string output = "stale";
  for (const char* text : {"YWI=", "YWI"}) {
    EXPECT_TRUE(Base64Encoder::Decode(text, output));
    EXPECT_EQ(output, "ab");
  }
  for (const char* text : {"", "=", "==", "YW=I", "YWJjZ", "YW\nI"}) {
    output = "stale";
    EXPECT_FALSE(Base64Encoder::Decode(text, output)) << text;
    EXPECT_NE(output, "stale") << text;
  }
  EXPECT_EQ(UrlSafeBase64Encoder::Encode("\xfb\xff"), "-_8");
  EXPECT_TRUE(UrlSafeBase64Encoder::Decode("-_8", output));
  EXPECT_EQ(output, "\xfb\xff");
  output = "stale";
  EXPECT_FALSE(UrlSafeBase64Encoder::Decode("==", output));
  EXPECT_EQ(output, "");
}

TEST(PeerEncoding, HexAndPatterns) {
  EXPECT_EQ(ZarnHex::Hex("\x00\xab", 2), "00ab");
  EXPECT_EQ(ZarnHex::UnHex("00AB"), std::string("\x00\xab", 2));
  EXPECT_EQ(ZarnHex::UnHex("abc"), "");
  EXPECT_EQ(ZarnHex::UnHex("zz"), "");
  zarn_1_92_2::RegexMatcher matcher("a.c");
  EXPECT_TRUE(matcher.Match("abc"));
  EXPECT_FALSE(matcher.Match("xabc"));
  zarn_1_92_2::RegexMatcher caseless("user.*", std::regex_constants::ECMAScript | std::regex_constants::icase);
  EXPECT_TRUE(caseless.Match("UserName"));
  EXPECT_TRUE(zarn_1_92_2::RegexMatcher("").Match(""));
}

}  // namespace
