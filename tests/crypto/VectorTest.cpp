// Expected values from outside this code: RFC test suites and vectors made with the
// openssl command line (vectors/openssl_vectors.txt, with the command for each).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/AESEncrypt.h"
#include "crypto/DESEncryption.h"
#include "crypto/Digest.h"
#include "crypto/MD5Encrypt.h"
#include "tests/crypto/CryptoTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using namespace ZarnGame::Encryption;
using crypto_test::FromHex;
using crypto_test::ToBytes;
using crypto_test::ToText;
using crypto_test::Upper;

// Checks the crypto classes against known answers, so that a mistake made alike in encoding and
// decoding, which a round trip would hide, still shows. ReadVectors turns each record of the
// vector file into a Vector, and the cipher test chooses its calls by the record's name. The
// digest, MAC, Base64 and CRC tests carry their cases with them. The DES Base64 key and IV are
// shared state, which the cipher test sets and then replaces with the defaults.
struct Vector {
  std::string name, key, iv, plain, cipher, password;  // raw bytes
  std::string cipherHex;
  int line = 0;
};

// Splits a record on whitespace into a name and then key=value fields in any order. A field the
// record does not have reads as empty text, because kv[...] creates an empty entry for it.
std::vector<Vector> ReadVectors() {
  std::vector<Vector> out;
  std::istringstream in(crypto_test::SlurpFile(ZARN_SOURCE_DIR "/tests/crypto/vectors/openssl_vectors.txt"));
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counted before the skip below, so blank and comment lines count too and a failure names the
    // line as an editor shows it.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Vector v;
    v.line = number;
    fields >> v.name;
    std::map<std::string, std::string> kv;
    for (std::string f; fields >> f;) {
      // Only the first '=' splits, so a later one stays in the value. A field without '=' is
      // dropped.
      const auto eq = f.find('=');
      if (eq != std::string::npos) kv[f.substr(0, eq)] = f.substr(eq + 1);
    }
    v.key = FromHex(kv["key"]);
    v.iv = FromHex(kv["iv"]);
    v.plain = FromHex(kv["plain"]);
    // The hex text is kept beside the raw bytes because the hex decoders are tested on it as it
    // stands in the file.
    v.cipherHex = kv["cipher"];
    v.cipher = FromHex(v.cipherHex);
    v.password = FromHex(kv["password"]);
    out.push_back(v);
  }
  return out;
}

std::string B64(const std::string& bytes) { return Digest::Base64Encode(std::string_view(bytes)); }

TEST(OpenSslVectors, EveryCipherMatchesTheCommandLine) {
  const auto vectors = ReadVectors();
  // Without a fixed count, an empty or shortened file would pass with little or nothing checked.
  // Adding a vector means raising this number.
  ASSERT_EQ(vectors.size(), 13u);
  zarn_test::TempDir dir;
  for (const auto& v : vectors) {
    SCOPED_TRACE("openssl_vectors.txt line " + std::to_string(v.line) + " (" + v.name + ")");
    if (v.name == "des_encrypt") {
      EXPECT_EQ(DESEncryption::DESEncrypt(v.plain, v.key, true), Upper(v.cipherHex));
      EXPECT_EQ(DESEncryption::DESEncrypt(v.plain, v.key, false), Upper(v.cipherHex));
      EXPECT_EQ(DESEncryption::DESDnScript(v.cipherHex, v.key), v.plain);  // lower-case hex reads too
    } else if (v.name == "des_base64") {
      // This pair of calls takes its key and IV from shared state, not from arguments, so they
      // have to be set first; ApplyDefaults below puts the default settings back.
      ASSERT_TRUE(DESEncryption::SetBase64KeyIv(v.key, v.iv));
      EXPECT_EQ(DESEncryption::DESBase64Encrypt(v.plain), B64(v.cipher));
      EXPECT_EQ(DESEncryption::DESBase64Decrypt(B64(v.cipher)), v.plain);
      crypto_test::ApplyDefaults();
    } else if (v.name == "des_file") {
      dir.Write("plain.bin", v.plain);
      DESEncryption::EncryptFile(dir / "plain.bin", dir / "sealed.bin", v.password);
      EXPECT_EQ(zarn_test::ReadFile(dir / "sealed.bin"), v.cipher);
      DESEncryption::DecryptFile(dir / "sealed.bin", dir / "opened.bin", v.password);
      EXPECT_EQ(zarn_test::ReadFile(dir / "opened.bin"), v.plain);
    } else if (v.name == "aes_base64") {
      EXPECT_EQ(AESEncrypt::AesEncryptor_Base64(v.plain, B64(v.key)), B64(v.cipher));
      EXPECT_EQ(AESEncrypt::AesDecryptor_Base64(B64(v.cipher), B64(v.key)), v.plain);
    } else if (v.name == "aes_utf8key") {
      EXPECT_EQ(AESEncrypt::AesEncrypt(v.plain, v.key), B64(v.cipher));
      EXPECT_EQ(AESEncrypt::AesDecrypt(B64(v.cipher), v.key), v.plain);
      // The same key bytes serve both pairs of calls: AesEncrypt takes them as text,
      // AesEncryptor_Hex as hex digits. The cipher bytes must agree too, once as Base64 and once
      // as hex.
      const std::string hexKey = Digest::HexLower(ToBytes(v.key));
      EXPECT_EQ(AESEncrypt::AesEncryptor_Hex(v.plain, hexKey), Upper(v.cipherHex));
      EXPECT_EQ(AESEncrypt::AesDecryptor_Hex(v.cipherHex, hexKey), v.plain);
    } else if (v.name == "aes_file") {
      EXPECT_EQ(ToText(AESEncrypt::AESEncryptFile(ToBytes(v.plain), v.password)), v.cipher);
      EXPECT_EQ(ToText(AESEncrypt::AESDecryptFile(ToBytes(v.cipher), v.password)), v.plain);
    } else {
      // A misspelt or new record name fails here and cannot slip through unchecked.
      ADD_FAILURE() << "unknown vector kind";
    }
  }
}

TEST(Md5, MatchesTheRfc1321TestSuiteInLowerCaseHex) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Made with: printf '中文' | openssl md5
      {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
  };
  // The lengths matter as well as the texts: MD5 works on 64-byte blocks and appends at least 9
  // bytes, so the 62-character case (62 + 9 = 71) and the 80-digit case both need a second block.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MD5Encrypt::Md5(c.text), c.digest);
    EXPECT_EQ(MD5Encrypt::GetMD532(c.text), c.digest);
  }
}

TEST(HmacSha1, MatchesRfc2202) {
  struct Case {
    std::string key, data;
    const char* digest;
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
      {std::string(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
       "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("RFC 2202 test case " + std::to_string(i + 1));
    const auto mac = Digest::HmacSha1(cases[i].key, cases[i].data);
    EXPECT_EQ(Digest::HexLower(mac), cases[i].digest);
    // The Base64 form encodes the 20 raw bytes of the MAC, not its 40 hex digits, so the expected
    // digest goes through FromHex first.
    EXPECT_EQ(Digest::HmacSha1Base64(cases[i].key, cases[i].data), B64(FromHex(cases[i].digest)));
  }
}

TEST(Sha1, MatchesFips180) {
  EXPECT_EQ(Digest::HexLower(Digest::Sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Digest::HexLower(Digest::Sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

// Lengths 0 to 6 cover each remainder by three: one byte over ends in "==", two in "=", none has
// no padding.
TEST(Base64, MatchesRfc4648) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Digest::Base64Encode(std::string_view(c.bytes)), c.text);
    auto decoded = Digest::Base64Decode(c.text);
    // Has to stop the test on a refusal, because the next line dereferences the optional.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(ToText(*decoded), c.bytes);
  }
}

// Each byte sequence may have one accepted text only. In "Zg==" the letter g is 32 (100000), whose
// last four bits are unused and zero; h is 33 (100001), so "Zh==" would give the same byte 'f' if
// those bits were ignored.
TEST(Base64, RejectsEverythingButCanonicalText) {
  struct Case {
    // A std::string with an explicit length, since the NUL case would end after "Zm9v" as a C
    // string and then be valid.
    std::string text;
    const char* why;
  } cases[] = {
      {"Zg", "no padding"},
      {"Zg=", "short padding"},
      {"Z===", "three '='"},
      {"====", "only padding"},
      {"Zh==", "unused bits set"},
      {"Zm9=", "unused bits set"},
      {"Zm=v", "'=' inside"},
      {"Zg==Zg==", "padding in the middle"},
      {"Zm9v====", "a quad of padding"},
      {"Zm 9v", "a space"},
      {"Zm9v\n", "a line break"},
      {"-_8A", "URL-safe letters"},
      {std::string("Zm9v\0AAA", 8), "a NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Comparing with nullopt tells a refusal from a successful decode to no bytes.
    EXPECT_EQ(Digest::Base64Decode(c.text), std::nullopt);
  }
}

TEST(Crc16, GivesTheModbusCheckValueHighByteFirst) {
  const std::string check = "123456789";
  EXPECT_THAT(DESEncryption::CRC16(ToBytes(check)), testing::ElementsAre(0x4B, 0x37));
  // Modbus CRC-16 starts from 0xFFFF, yet empty input must give two zero bytes, not that start
  // value.
  EXPECT_THAT(DESEncryption::CRC16({}), testing::ElementsAre(0, 0));
  // The text form holds the two CRC bytes themselves, not hex digits: 0x4B is 'K' and 0x37 is '7'.
  EXPECT_EQ(DESEncryption::ToCRC16(check), "K7");
}

}  // namespace
