// No settings applied in this process: the scrambler and the built-in keys must not
// work from values compiled into the code, and ApplyCryptoSettings turns them on.
#include <gtest/gtest.h>

#include "crypto/AESEncrypt.h"
#include "crypto/CryptoError.h"
#include "crypto/DESEncryption.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "crypto/StringExtend.h"
#include "support/Log.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace {

using namespace ZarnGame;
using namespace ZarnGame::Encryption;

// Calls the crypto classes twice in one process: first with no settings applied, where scrambling,
// sealing and DES must throw, then after ApplyDefaults, where the same kinds of call must
// round-trip. The order carries the test, since the first half holds only while nothing earlier in
// the process has applied settings.
TEST(CryptoSetup, NothingSecretWorksUntilTheSettingsAreApplied) {
  ZarnGame::Log::SetConsole(false);
  const std::string aesKey = crypto_test::DefaultSettings()["local_aes_key"];
  // Passing the key as an argument lets this record be made before any settings exist; below it is
  // opened with the built-in key instead.
  const std::string record = *AESEncrypt::AesEncryptor_Base64("{}", aesKey);

  EXPECT_FALSE(Encrypt::HasTables());
  EXPECT_THROW(Encrypt::EncodeStr("a text long enough to scramble", false), CryptoError);
  EXPECT_THROW(Encrypt::DecodeStr("a text long enough to unscramble"), CryptoError);
  EXPECT_THROW(Envelope::SealBody("{}", "d41d8cd9"), CryptoError);
  EXPECT_THROW(DESEncryption::DESBase64Encrypt("x"), CryptoError);
  EXPECT_EQ(StringExtend::EncryptionData(record, EncryptionType::AES), "");

  crypto_test::ApplyDefaults();
  EXPECT_TRUE(Encrypt::HasTables());
  EXPECT_EQ(Envelope::OpenBody(Envelope::SealBody("{}", "d41d8cd9"), "d41d8cd9"), "{}");
  EXPECT_EQ(DESEncryption::DESBase64Decrypt(DESEncryption::DESBase64Encrypt("x")), "x");
  EXPECT_EQ(StringExtend::EncryptionData(record, EncryptionType::AES), "{}");
  ZarnGame::Log::SetConsole(true);
}

}  // namespace
