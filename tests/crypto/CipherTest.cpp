#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crypto/AESEncrypt.h"
#include "crypto/CryptoError.h"
#include "crypto/DESEncryption.h"
#include "crypto/Digest.h"
#include "crypto/Encrypt.h"
#include "crypto/MD5Encrypt.h"
#include "crypto/StringExtend.h"
#include "tests/crypto/CryptoTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using namespace ZarnGame;
using namespace ZarnGame::Encryption;
using crypto_test::DefaultSettings;
using crypto_test::ToBytes;

const std::string kLocalDes = DefaultSettings()["local_des_key"];
const std::string kLocalAes = DefaultSettings()["local_aes_key"];

TEST(DesEncryption, RoundTripsTextIncludingChineseAsUpperCaseHexBlocks) {
  const char* texts[] = {"", "a", "12345678", "{\"msg\":\"ok\"}", "你好，世界！这是一段中文。", "混合 mixed 😀 text"};
  const char* keys[] = {"pwemrtuz", "d41d8cd9", "Q7m!x2Pz"};
  for (const char* key : keys) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(key) + " / " + text);
      const std::string hex = DESEncryption::DESEncrypt(text, key, false);
      EXPECT_TRUE(crypto_test::IsUpperHex(hex)) << hex;
      // A DES block is 8 bytes or 16 hex digits, and padding gives even the empty text one block.
      EXPECT_EQ(hex.size() % 16, 0u);
      EXPECT_GE(hex.size(), 16u);
      EXPECT_EQ(DESEncryption::DESDnScript(hex, key), text);
    }
  }
}

// The 9 bytes of "odd digit" fill two blocks, 32 hex digits. A 33rd digit has no partner and is
// left unread, so even an x passes. Losing a digit is different: 31 digits give 15 bytes, which
// are not whole blocks.
TEST(DesEncryption, IgnoresAnOddLastHexDigit) {
  const std::string hex = DESEncryption::DESEncrypt("odd digit", "pwemrtuz", true);
  EXPECT_EQ(DESEncryption::DESDnScript(hex + "7", "pwemrtuz"), "odd digit");
  EXPECT_EQ(DESEncryption::DESDnScript(hex + "x", "pwemrtuz"), "odd digit");
}

// The last argument chooses how the key becomes bytes: false takes UTF-8, true ASCII. The length
// rule applies to the result, so the same four characters count as 12 bytes one way and 4 the
// other.
TEST(DesEncryption, RejectsKeysThatAreNotEightBytes) {
  const char* keys[] = {"", "short", "ninechars", "密钥密钥"};  // the last is 12 UTF-8 bytes
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_THROW(DESEncryption::DESEncrypt("x", key, false), CryptoError);
  }
  // Read as ASCII, each non-ASCII character is one '?' byte: four characters are too few.
  EXPECT_THROW(DESEncryption::DESEncrypt("x", "密钥密钥", true), CryptoError);
  // ...and eight of them make the key "????????", the same as typing it.
  EXPECT_EQ(DESEncryption::DESEncrypt("x", "密钥密钥密钥密钥", true), DESEncryption::DESEncrypt("x", "????????", true));
}

TEST(DesEncryption, FileFunctionsLeaveTheTargetAloneOnFailure) {
  zarn_test::TempDir dir;
  dir.Write("bad.bin", "not a cipher text");
  dir.Write("out.bin", "earlier content");
  // The input is 17 bytes long, so it is not whole blocks. The target may be opened for writing
  // only after decryption has succeeded, since opening it earlier would lose the old content.
  EXPECT_THROW(DESEncryption::DecryptFile(dir / "bad.bin", dir / "out.bin", "file key"), CryptoError);
  EXPECT_EQ(zarn_test::ReadFile(dir / "out.bin"), "earlier content");
  EXPECT_THROW(DESEncryption::EncryptFile(dir / "missing.bin", dir / "out.bin", "file key"), CryptoError);
}

TEST(AesEncrypt, PicksTheCipherByTheDecodedKeyLength) {
  // The local data key is 32 Base64 letters, 24 bytes: AES-192.
  ASSERT_EQ(Digest::Base64Decode(kLocalAes)->size(), 24u);
  const std::string json = "{\"UserID\":\"10086\",\"名字\":\"小明\"}";
  auto sealed = AESEncrypt::AesEncryptor_Base64(json, kLocalAes);
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(AESEncrypt::AesDecryptor_Base64(*sealed, kLocalAes), json);

  // Both directions must refuse each key. The empty key is valid Base64 for zero bytes, so the
  // length check has to catch it; 10 and 33 bytes are none of 16, 24 or 32.
  struct Case {
    const char* why;
    std::string key;
  } bad[] = {
      {"not Base64", "this is not base64!"},
      {"Base64 of 10 bytes", Digest::Base64Encode(std::string_view("0123456789"))},
      {"Base64 of 33 bytes", Digest::Base64Encode(std::string(33, 'k'))},
      {"empty", ""},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(AESEncrypt::AesEncryptor_Base64(json, c.key), std::nullopt);
    EXPECT_EQ(AESEncrypt::AesDecryptor_Base64(*sealed, c.key), std::nullopt);
  }
}

TEST(AesEncrypt, EmptyTextGivesNothingForTheKeyTextVariants) {
  const std::string key = "0123456789abcdef";
  EXPECT_EQ(AESEncrypt::AesEncrypt("", key), std::nullopt);
  EXPECT_EQ(AESEncrypt::AesDecrypt("", key), std::nullopt);
  EXPECT_EQ(AESEncrypt::AesEncryptor_Hex("", "00112233445566778899aabbccddeeff"), std::nullopt);
  // The Base64-key variant encrypts the empty text to one padding block.
  auto sealed = AESEncrypt::AesEncryptor_Base64("", kLocalAes);
  ASSERT_TRUE(sealed.has_value());
  // One block of 16 bytes makes 24 Base64 characters.
  EXPECT_EQ(sealed->size(), 24u);
  // This is an optional that holds "", not nullopt, so a caller can tell an empty text from a
  // failure.
  EXPECT_EQ(AESEncrypt::AesDecryptor_Base64(*sealed, kLocalAes), "");
}

TEST(AesEncrypt, HexHelpers) {
  EXPECT_THAT(*AESEncrypt::StrToHexByte("4b 37 Ff"), testing::ElementsAre(0x4B, 0x37, 0xFF));
  // A lone last digit becomes a byte of its own, 3 giving 0x03, whereas DESDnScript drops it.
  EXPECT_THAT(*AESEncrypt::StrToHexByte("4B3"), testing::ElementsAre(0x4B, 0x03));
  EXPECT_EQ(AESEncrypt::StrToHexByte("4G"), std::nullopt);
  EXPECT_EQ(AESEncrypt::ToHexString(ToBytes("\x01\xab\xff")), "01ABFF");
  EXPECT_EQ(AESEncrypt::ToHexString({}), "");
}

// The key is cut by characters and not by bytes: eight Chinese characters are 24 bytes. A shorter
// key throws here, although SubStr0_8 returns a short text whole.
TEST(Md5WithKey, AppendsTheFirstEightCharactersOfTheKey) {
  EXPECT_EQ(MD5Encrypt::Md5("10086", "tok12345-rest"), MD5Encrypt::Md5("10086tok12345"));
  EXPECT_EQ(MD5Encrypt::Md5("u", "一二三四五六七八九"), MD5Encrypt::Md5("u一二三四五六七八"));
  EXPECT_THROW(MD5Encrypt::Md5("10086", "1234567"), CryptoError);
  EXPECT_THROW(MD5Encrypt::Md5("10086", ""), CryptoError);
}

TEST(StringExtend, EncryptionDataWithTheWrongKeyLogsAndGivesEmptyText) {
  const std::string table = DESEncryption::DESEncrypt("{\"a\":1}", "tq8vkz3m", true);
  const std::string record = *AESEncrypt::AesEncryptor_Base64("{\"b\":2}", kLocalAes);
  struct Case {
    const char* why;
    std::string data;
    EncryptionType type;
    // With nullopt an AES call falls back to the built-in key, so the "%%%" case fails because of
    // its data and not its key.
    std::optional<std::string_view> key;
  } cases[] = {
      {"DES, wrong key", table, EncryptionType::DES, "pwemrtuz"},
      {"DES, no key", table, EncryptionType::DES, std::nullopt},
      {"AES, wrong key", record, EncryptionType::AES, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX"},
      {"AES, key not Base64", record, EncryptionType::AES, "not-a-key"},
      {"AES, not Base64 data", "%%%", EncryptionType::AES, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A new capture for each case, so that a line logged by an earlier case cannot satisfy the
    // check.
    zarn_test::LogCapture log;
    EXPECT_EQ(StringExtend::EncryptionData(c.data, c.type, c.key), "");
    EXPECT_TRUE(log.Contains("解密失败：******************  ")) << log.Text();
  }
}

TEST(StringExtend, DecryptsWithTheGivenOrTheBuiltInKey) {
  const std::string table = DESEncryption::DESEncrypt("{\"a\":1}", "tq8vkz3m", true);
  const std::string record = *AESEncrypt::AesEncryptor_Base64("{\"b\":2}", kLocalAes);
  EXPECT_EQ(StringExtend::EncryptionData(table, EncryptionType::DES, "tq8vkz3m"), "{\"a\":1}");
  EXPECT_EQ(StringExtend::EncryptionData(record, EncryptionType::AES), "{\"b\":2}");
  EXPECT_EQ(StringExtend::EncryptionData(record, EncryptionType::AES, kLocalAes), "{\"b\":2}");
  EXPECT_EQ(StringExtend::EncryptionData("as is", static_cast<EncryptionType>(7)), "as is");

  // With the flag false the data comes back as stored, and the wrong key goes unnoticed.
  EXPECT_EQ(StringExtend::LoadEncryptionData(table, EncryptionType::DES, false, "wrongkey"), table);
  EXPECT_EQ(StringExtend::LoadEncryptionData(record, EncryptionType::AES, true), "{\"b\":2}");
  EXPECT_THROW(StringExtend::LoadEncryptionData(table, EncryptionType::DES, true, "wrongkey"), CryptoError);
  EXPECT_THROW(StringExtend::LoadEncryptionData(record, EncryptionType::AES, true, "bad key"), CryptoError);
}

TEST(StringExtend, ProjectRecordLayeringOpensWithTheLocalKeys) {
  // DES (upper-case hex) over the Base64 of AES, as the shipped identifier record is made.
  const std::string json = "{\"channel\":\"zarn_desktop\"}";
  const std::string sealed = DESEncryption::DESEncrypt(*AESEncrypt::AesEncryptor_Base64(json, kLocalAes), kLocalDes, true);
  // The layers come off in reverse order: DES first gives the Base64 text that the AES step takes
  // as input.
  const std::string base64 = StringExtend::LoadEncryptionData(sealed, EncryptionType::DES, true, kLocalDes);
  EXPECT_EQ(StringExtend::LoadEncryptionData(base64, EncryptionType::AES, true), json);
}

TEST(StringExtend, SubStr0_8TakesEightCharacters) {
  EXPECT_EQ(StringExtend::SubStr0_8("abcdefghij"), "abcdefgh");
  // Ten characters of three bytes each are cut to 24 of 30 bytes. A cut after eight bytes would
  // split the third character.
  EXPECT_EQ(StringExtend::SubStr0_8("一二三四五六七八九十"), "一二三四五六七八");
  EXPECT_EQ(StringExtend::SubStr0_8("short"), "short");
  EXPECT_EQ(StringExtend::SubStr0_8(""), "");
}

TEST(CryptoSettings, RejectsMalformedSettingsAndKeepsTheOldOnes) {
  // A null value means that the setting is removed. Several values are right in all but one point:
  // [1,2,3,4,5] has five entries but no pairs, and the last AES key is good Base64, but its 24
  // letters give 18 bytes.
  struct Case {
    const char* why;
    const char* pointer;
    nlohmann::json value;
  } cases[] = {
      {"no scrambler", "/scrambler", nullptr},
      {"segments not pairs", "/scrambler/segments", nlohmann::json::array({1, 2, 3, 4, 5})},
      {"four segments", "/scrambler/segments", nlohmann::json::parse("[[0,3],[3,2],[5,4],[9,3]]")},
      {"alphabet with a digit", "/scrambler/noise_alphabet",
       "1eJZlzDKVMYRwAqbraTGiLpQuCxdSthOBcXoUNvkgyPjIWEnHfmF"},
      {"DES Base64 key of 7", "/des_base64_key", "kd72mxq"},
      {"IV missing", "/des_base64_iv", nullptr},
      {"AES key not Base64", "/local_aes_key", "mvkeqlwtrnazpb5273xocuhfiyde9w1!"},
      {"AES key of 18 bytes", "/local_aes_key", "mvkeqlwtrnazpb5273xocuhf"},
      {"scrambler table of one entry", "/scrambler/segments", nlohmann::json::parse("[[0,12]]")},
      {"stored-file DES key of 3", "/local_des_key", "pwe"},
      {"table DES key not a text", "/table_des_key", 12345678},
  };
  const std::string text = "the old tables still scramble this";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    nlohmann::json settings = DefaultSettings();
    if (c.value.is_null()) {
      // Erases from the top level by the last part of the pointer, so a null value works only with
      // a one-part pointer such as /des_base64_iv.
      settings.erase(nlohmann::json::json_pointer(c.pointer).back());
    } else {
      settings[nlohmann::json::json_pointer(c.pointer)] = c.value;
    }
    std::string error;
    EXPECT_FALSE(ApplyCryptoSettings(settings, &error));
    EXPECT_THAT(error, testing::StartsWith("settings: "));
    EXPECT_EQ(Encrypt::DecodeStr(Encrypt::EncodeStr(text, false)), text);
    // Sealed under the old key given outright and opened with the built-in one, so it passes only
    // if the refused settings left that key in place.
    EXPECT_EQ(StringExtend::EncryptionData(*AESEncrypt::AesEncryptor_Base64("x", kLocalAes), EncryptionType::AES), "x");
  }
}

}  // namespace
