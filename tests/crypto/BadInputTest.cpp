// Every decoder, given input that is not its own, answers with its failure outcome
// (nothing, CryptoError or "") and never with another exception, a crash or a read
// out of bounds (this build runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <functional>

#include "crypto/AESEncrypt.h"
#include "crypto/CryptoError.h"
#include "crypto/DESEncryption.h"
#include "crypto/Digest.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "crypto/StringExtend.h"
#include "support/Log.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace {

using namespace ZarnGame;
using namespace ZarnGame::Encryption;

// What one decoder call came to. Try makes it from the call, and each Decoder names the one that
// bad input must lead to.
enum class Outcome { Value, Nothing, Error };

// Turns an outcome into words for the failure message. gtest compares two char pointers by address
// and not by text, so both sides of an EXPECT_EQ must come from this function; a literal written
// in the test need not match.
const char* Name(Outcome o) { return o == Outcome::Value ? "a value" : o == Outcome::Nothing ? "nothing" : "CryptoError"; }

// A decoder under test: its run returns nothing for "no value" and throws CryptoError
// for an error; what a valid input and the right key are.
struct Decoder {
  // Shown in the trace. The ten-megabyte test also compares it with "Base64Decode" to choose its
  // input, so the two places must be renamed together.
  const char* name;
  Outcome failure;
  std::string valid;
  std::string key;
  // Has a form the cipher accepts, so that decrypting fails and not the check of the key. Empty
  // for decoders that ignore the key, which skips the wrong-key step.
  std::string wrongKey;
  std::string expected;  // what the valid sample decodes to
  std::function<std::optional<std::string>(const std::string& input, const std::string& key)> run;
  bool big = false;    // also tried with a 10 MB input
  bool hex = false;    // reads hex, so a G is foreign to it
  bool bytes = false;  // reads raw bytes: text-shaped damage means nothing to it
  // Set where an empty input decodes to an empty value, so that it is no failure case.
  bool emptyIsValid = false;
};

// Tells only the kinds of answer apart and drops the text: garbage decoded under a wrong key
// counts as a value and so fails the test.
Outcome Try(const Decoder& d, const std::string& input, const std::string& key) {
  try {
    auto out = d.run(input, key);
    return out ? Outcome::Value : Outcome::Nothing;
  } catch (const CryptoError&) {
    return Outcome::Error;
  }
  // Any other exception escapes and fails the test.
}

const std::string kJson = R"({"code":0,"msg":"成功","data":{"id":"42","list":[1,2,3]}})";
const std::string kDesKey = "d41d8cd9";
// Read from the settings file during static initialisation, before the test environment applies
// the settings. This works because DefaultSettings loads the file on its first call.
const std::string kAesKey = crypto_test::DefaultSettings()["local_aes_key"];
const std::string kOtherAesKey = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYX";

using Run = std::function<std::optional<std::string>(const std::string&, const std::string&)>;
using R = std::optional<std::string>;

// Makes each valid sample with the matching encoder, so the cipher settings must already be
// applied. A call from a test body comes late enough; a global list would be built too early.
std::vector<Decoder> Decoders() {
  std::vector<Decoder> list;
  // The returned reference points into the vector and dies when a later add makes it grow, so a
  // flag is set in the same statement.
  const auto add = [&](const char* name, Outcome failure, std::string valid, std::string key, std::string wrongKey,
                       Run run) -> Decoder& {
    return list.emplace_back(Decoder{name, failure, std::move(valid), std::move(key), std::move(wrongKey), kJson,
                                     std::move(run)});
  };
  add("DESDnScript", Outcome::Error, DESEncryption::DESEncrypt(kJson, kDesKey, false), kDesKey, "pwemrtuz",
      [](const std::string& in, const std::string& key) -> R { return DESEncryption::DESDnScript(in, key); })
      .big = true;
  // The chained assignment above sets one member only, so a second flag goes through back() before
  // the next add.
  list.back().hex = true;
  add("DecodeStr", Outcome::Error, Encrypt::EncodeStr(kJson, false), "", "",
      [](const std::string& in, const std::string&) -> R { return Encrypt::DecodeStr(in); });
  add("OpenBody", Outcome::Error, Envelope::SealBody(kJson, kDesKey), kDesKey, "pwemrtuz",
      [](const std::string& in, const std::string& key) -> R { return Envelope::OpenBody(in, key); })
      .big = true;
  // The sample holds a key and not kJson, so the expected text is replaced as well.
  add("UnscrambleKey", Outcome::Error, Envelope::ScrambleKey(kDesKey), "", "",
      [](const std::string& in, const std::string&) -> R { return Envelope::UnscrambleKey(in); })
      .expected = kDesKey;
  add("AesDecryptor_Base64", Outcome::Nothing, *AESEncrypt::AesEncryptor_Base64(kJson, kAesKey), kAesKey,
      kOtherAesKey,
      [](const std::string& in, const std::string& key) { return AESEncrypt::AesDecryptor_Base64(in, key); })
      .big = true;
  add("AesDecrypt", Outcome::Nothing, *AESEncrypt::AesEncrypt(kJson, "0123456789abcdef"), "0123456789abcdef",
      "fedcba9876543210", [](const std::string& in, const std::string& key) { return AESEncrypt::AesDecrypt(in, key); });
  add("AesDecryptor_Hex", Outcome::Nothing, *AESEncrypt::AesEncryptor_Hex(kJson, "000102030405060708090a0b0c0d0e0f"),
      "000102030405060708090a0b0c0d0e0f", "0f0e0d0c0b0a09080706050403020100",
      [](const std::string& in, const std::string& key) { return AESEncrypt::AesDecryptor_Hex(in, key); })
      .hex = true;
  add("AESDecryptFile", Outcome::Error,
      crypto_test::ToText(AESEncrypt::AESEncryptFile(crypto_test::ToBytes(kJson), "secret")), "secret", "Secret",
      [](const std::string& in, const std::string& key) -> R {
        return crypto_test::ToText(AESEncrypt::AESDecryptFile(crypto_test::ToBytes(in), key));
      })
      .bytes = true;
  add("DESBase64Decrypt", Outcome::Error, DESEncryption::DESBase64Encrypt(kJson), "", "",
      [](const std::string& in, const std::string&) -> R { return DESEncryption::DESBase64Decrypt(in); });
  add("Base64Decode", Outcome::Nothing, Digest::Base64Encode(std::string_view(kJson)), "", "",
      [](const std::string& in, const std::string&) -> R {
        auto bytes = Digest::Base64Decode(in);
        return bytes ? R(crypto_test::ToText(*bytes)) : std::nullopt;
      })
      .big = true;
  list.back().emptyIsValid = true;
  add("EncryptionData DES", Outcome::Nothing, DESEncryption::DESEncrypt(kJson, "tq8vkz3m", true), "tq8vkz3m",
      "pwemrtuz",
      [](const std::string& in, const std::string& key) -> R {
        // EncryptionData reports a failure as "", which is mapped to nothing here. The two cannot
        // be confused, because the valid sample is not empty.
        std::string out = StringExtend::EncryptionData(in, EncryptionType::DES, key);
        return out.empty() ? std::nullopt : R(out);
      })
      .hex = true;
  add("EncryptionData AES", Outcome::Nothing, *AESEncrypt::AesEncryptor_Base64(kJson, kAesKey), kAesKey,
      kOtherAesKey, [](const std::string& in, const std::string& key) -> R {
        std::string out = StringExtend::EncryptionData(in, EncryptionType::AES, key);
        return out.empty() ? std::nullopt : R(out);
      });
  return list;
}

TEST(BadInput, EveryDecoderFailsCleanly) {
  ZarnGame::Log::SetConsole(false);
  for (const auto& d : Decoders()) {
    SCOPED_TRACE(d.name);
    const std::string& v = d.valid;
    // An ASSERT, because the next line dereferences the result, and because the damaged inputs
    // below prove nothing if the undamaged one fails too.
    ASSERT_EQ(Name(Try(d, v, d.key)), Name(Outcome::Value)) << "the valid sample must decode";
    EXPECT_EQ(*d.run(v, d.key), d.expected);

    std::string nonHex = v;
    nonHex[v.size() / 2] = 'G';
    std::string foreign = v;
    foreign[v.size() / 2] = '*';  // neither hex nor Base64
    std::string lateForeign = v;
    lateForeign[v.size() - 2] = '~';
    struct Case {
      const char* why;
      std::string input;
      bool applies;
    } cases[] = {
        {"empty", "", !d.emptyIsValid},
        {"truncated by one", v.substr(0, v.size() - 1), true},
        {"truncated by three", v.substr(0, v.size() - 3), true},
        {"one character", v.substr(0, 1), true},
        {"a tab before", "\t" + v, true},
        {"a line break after", v + "\r\n", true},
        {"a G in the middle", nonHex, d.hex},
        {"a * in the middle", foreign, !d.bytes},
        {"a ~ near the end", lateForeign, !d.bytes},
        {"text not its own", "hello world", true},
    };
    for (const auto& c : cases) {
      if (!c.applies) continue;
      SCOPED_TRACE(c.why);
      EXPECT_EQ(Name(Try(d, c.input, d.key)), Name(d.failure));
    }
    if (!d.wrongKey.empty()) {
      SCOPED_TRACE("wrong key");
      EXPECT_EQ(Name(Try(d, v, d.wrongKey)), Name(d.failure));
    }
  }
  ZarnGame::Log::SetConsole(true);
}

// As hex, the 10,485,760 letters make 5,242,880 bytes, which is 655,360 whole DES blocks, so
// neither an odd digit nor a part block ends the work early.
TEST(BadInput, TenMegabytesOfGarbageFailCleanly) {
  // Hex and Base64 letters, so the garbage gets through to the cipher and fails there.
  const std::string big(10 * 1024 * 1024, 'A');
  for (const auto& d : Decoders()) {
    if (!d.big) continue;
    SCOPED_TRACE(d.name);
    std::string input = big;
    // A run of As whose length is a multiple of 4 is well-formed Base64 and would decode. The full
    // stop makes it invalid, and only at the very last character.
    if (std::string(d.name) == "Base64Decode") input.back() = '.';
    EXPECT_EQ(Name(Try(d, input, d.key)), Name(d.failure));
  }
}

// A DES key must be eight bytes. These have 0, 7, 9 and 6, as each of the two Chinese characters
// takes three bytes in UTF-8.
TEST(BadInput, KeysOfTheWrongShapeFail) {
  const std::string sealed = DESEncryption::DESEncrypt(kJson, kDesKey, false);
  const char* keys[] = {"", "1234567", "123456789", "密钥"};
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    EXPECT_THROW(DESEncryption::DESDnScript(sealed, key), CryptoError);
    EXPECT_THROW(Envelope::SealBody(kJson, key), CryptoError);
    // The inner SealBody has the good key, so the exception comes from OpenBody.
    EXPECT_THROW(Envelope::OpenBody(Envelope::SealBody(kJson, kDesKey), key), CryptoError);
  }
}

}  // namespace
