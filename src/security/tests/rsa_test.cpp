#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace std::string_literals;

#include "error_handling/traced_error.h"
#include "security/obfuscated_string.h"
#include "security/rsa.h"
#include "security/signature.h"
#include "tests/support/temporary_root.h"

namespace tavrel::security {
namespace {

using error_handling::TracedError;
namespace fs = std::filesystem;

// One key pair for the whole file: generation is the slow part.
const std::pair<RsaPrivateKey, RsaPublicKey>& testKeys() {
  static const auto keys = makeRsaKey(2048);
  return keys;
}

std::string binaryFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

void writeBinary(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

template <typename Function>
std::string thrownText(Function function) {
  try {
    function();
  } catch (const TracedError& error) {
    return error.message();
  }
  return "<nothing thrown>";
}

TEST(RsaKeys, GeneratedKeysAreRsaPemInTheExpectedForms) {
  const auto& [privateKey, publicKey] = testKeys();
  EXPECT_EQ(privateKey.pem().rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(publicKey.pem().rfind("-----BEGIN PUBLIC KEY-----\n", 0), 0u);
  EXPECT_EQ(EVP_PKEY_get_bits(privateKey.rsa().get()), 2048);
  EXPECT_EQ(EVP_PKEY_get_bits(publicKey.rsa().get()), 2048);
}

TEST(RsaKeys, TextsThatAreNotKeysOfTheRightKindAreRefused) {
  const auto& [privateKey, publicKey] = testKeys();
  const std::string message = "Failed to read the key BIO into the RSA object.";
  EXPECT_EQ(thrownText([] { RsaPrivateKey("not a key"); }), message);
  EXPECT_EQ(thrownText([&] { RsaPrivateKey(std::string(publicKey.pem())); }), message);
  EXPECT_EQ(thrownText([&] { RsaPublicKey(std::string(privateKey.pem())); }), message);
  EXPECT_EQ(thrownText([] { RsaPublicKey(""); }), message);
}

TEST(RsaKeys, OpenSslCommandLineKeysAreAccepted) {
  test_support::TemporaryFolder folder;
  const auto key = folder.path() / "key.pem";
  const auto publicKey = folder.path() / "public.pem";
  ASSERT_EQ(run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + key.string()), 0);
  ASSERT_EQ(run("openssl pkey -in " + key.string() + " -pubout -out " + publicKey.string()), 0);
  // PKCS#8 from genpkey; the reader takes any RSA private key form.
  EXPECT_NO_THROW(RsaPrivateKey(binaryFile(key)));
  EXPECT_NO_THROW(RsaPublicKey(binaryFile(publicKey)));
}

TEST(Signatures, SignAndVerifyAgreeWithTheOpenSslCommandLine) {
  const auto& [privateKey, publicKey] = testKeys();
  test_support::TemporaryFolder folder;
  const std::string data = "manifest bytes\n\0with a zero"s;
  writeBinary(folder.path() / "data", data);
  writeBinary(folder.path() / "key.pem", privateKey.pem());
  writeBinary(folder.path() / "public.pem", publicKey.pem());
  const std::string base = "cd " + folder.string() + " && openssl ";

  // Ours, checked by OpenSSL's tool.
  const Signature ours = sign(data, privateKey);
  EXPECT_TRUE(verify(ours, publicKey, data));
  writeBinary(folder.path() / "ours.b64", ours.encoded());
  ASSERT_EQ(run(base + "base64 -d -in ours.b64 -out ours.sig"), 0);
  EXPECT_EQ(run(base + "dgst -sha256 -verify public.pem -signature ours.sig data"), 0);

  // The tool's, checked by ours; PKCS#1 v1.5 is deterministic, so both are the same bytes.
  ASSERT_EQ(run(base + "dgst -sha256 -sign key.pem -out theirs.sig data"), 0);
  ASSERT_EQ(run(base + "base64 -in theirs.sig -out theirs.b64"), 0);
  const Signature theirs(binaryFile(folder.path() / "theirs.b64"));
  EXPECT_TRUE(verify(theirs, publicKey, data));
  EXPECT_EQ(theirs, ours);
}

TEST(Signatures, AnotherDataOrKeyGivesFalse) {
  const auto& [privateKey, publicKey] = testKeys();
  const Signature signature = sign("the data", privateKey);
  EXPECT_FALSE(verify(signature, publicKey, "other data"));
  const auto otherKeys = makeRsaKey(1024);
  EXPECT_FALSE(verify(signature, otherKeys.second, "the data"));
}

TEST(Signatures, Base64FormRoundTripsWithLineBreaks) {
  std::vector<unsigned char> bytes(100);
  for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<unsigned char>(index * 7);
  const Signature signature(bytes);
  EXPECT_EQ(signature.decoded(), bytes);
  const std::string& text = signature.encoded();
  ASSERT_GT(text.size(), 65u);
  EXPECT_EQ(text[64], '\n');
  EXPECT_EQ(text.back(), '\n');
  std::ostringstream stream;
  stream << signature;
  EXPECT_EQ(stream.str(), text);
  EXPECT_EQ(Signature(std::string(text)), signature);
}

TEST(Signatures, TextsAreCheckedAgainstTheBase64Pattern) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case cases[] = {{"QQ==", true},      {"QUJD\n", true}, {"Q", false}, {"QQ===", false},
                        {"QQ==\n\n", false}, {"a b", false},   {"", false}};
  for (const auto& [text, accepted] : cases) {
    if (accepted) {
      EXPECT_NO_THROW(Signature(std::string(text))) << text;
    } else {
      EXPECT_EQ(thrownText([&] { Signature(std::string(text)); }),
                "The supplied message '" + text + "' contains non-Base-64 encoded characters.");
    }
  }
  EXPECT_EQ(thrownText([] { Signature(std::vector<unsigned char>{}); }),
            "The length of a byte buffer cannot be zero for base-64 encoding.");
}

TEST(SecretTexts, WipeKeepsTheLengthAndLeavesNoZeroOrOldCharacter) {
  std::string secret(200, 'x');
  secret[10] = '\0';
  wipe(secret);
  EXPECT_EQ(secret.size(), 200u);
  EXPECT_EQ(secret.find('\0'), std::string::npos);
  EXPECT_NE(secret, std::string(200, 'x'));
}

TEST(SecretTexts, ObfuscatedStringGivesThePlainTextBack) {
  const auto hidden = ObfuscatedString::obfuscate("a secret", "key material");
  EXPECT_NE(hidden.obfuscated(), "a secret");
  EXPECT_EQ(ObfuscatedString(hidden.key(), hidden.obfuscated()).deobfuscate(), "a secret");
  EXPECT_EQ(thrownText([] { ObfuscatedString("", "x"); }), "The string key cannot be empty.");
}

TEST(OpenSslErrors, AllPendingErrorsAreJoined) {
  ERR_clear_error();
  ERR_put_error(ERR_LIB_RSA, 0, ERR_R_MALLOC_FAILURE, __FILE__, __LINE__);
  ERR_put_error(ERR_LIB_PEM, 0, ERR_R_PASSED_NULL_PARAMETER, __FILE__, __LINE__);
  const std::string text = internals::allOpenSslErrors();
  const auto separator = text.find(", ");
  ASSERT_NE(separator, std::string::npos);
  EXPECT_NE(text.find("error:", separator), std::string::npos);
  EXPECT_NE(text.substr(text.size() - 2), ", ");
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
}  // namespace tavrel::security
