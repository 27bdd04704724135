#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "crypto/CryptoError.h"
#include "crypto/DESEncryption.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "tests/crypto/CryptoTestSupport.h"

namespace {

using namespace ZarnGame::Encryption;
using crypto_test::DefaultSettings;

std::vector<std::pair<int, int>> DefaultSegments() {
  std::vector<std::pair<int, int>> out;
  for (const auto& e : DefaultSettings()["scrambler"]["segments"]) out.emplace_back(e[0].get<int>(), e[1].get<int>());
  return out;
}
const std::string kAlphabet = DefaultSettings()["scrambler"]["noise_alphabet"];

// Positions of the four noise letters in a scrambled text.
std::vector<size_t> NoisePositions(const std::vector<std::pair<int, int>>& segments) {
  std::vector<size_t> out;
  // Each noise letter stands behind its segment, moved on by the k letters put in before it. The
  // segments {0,3}, {3,2}, {5,4}, {9,3} give 3, 6, 11 and 15. The fifth entry has no noise letter
  // and is not read.
  for (size_t k = 0; k < 4; ++k) out.push_back(static_cast<size_t>(segments[k].first + segments[k].second) + k);
  return out;
}

// For tests that may change the tables: whatever a test sets, even one that stops at a failed
// ASSERT, is undone before the next test.
class Scrambler : public testing::Test {
 protected:
  void TearDown() override { crypto_test::ApplyDefaults(); }

  // Checks the shape of one scrambled text against its Base64 text.
  static void ExpectScrambled(const std::string& scrambled, const std::string& base64,
                              const std::vector<std::pair<int, int>>& segments, const std::string& alphabet) {
    ASSERT_EQ(scrambled.size(), base64.size() + 4);
    std::string stripped = scrambled;
    std::set<char> noise;
    const auto positions = NoisePositions(segments);
    // Goes from the last position to the first, as erasing a letter shifts those behind it.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
      EXPECT_NE(alphabet.find(scrambled[*it]), std::string::npos) << scrambled[*it];
      noise.insert(scrambled[*it]);
      stripped.erase(*it, 1);
    }
    EXPECT_EQ(noise.size(), 4u) << "noise letters repeat in " << scrambled;
    EXPECT_EQ(stripped, base64);
  }
};

TEST_F(Scrambler, RoundTripsEveryTextWhoseBase64HasTwelveLetters) {
  const std::string texts[] = {
      "123456789",  // exactly 12 Base64 letters
      "1234567890",
      "{\"code\":0}",
      "中文的文本",
      std::string(10000, 'x') + "尾",
      DESEncryption::DESEncrypt("{\"msg\":\"ok\"}", "d41d8cd9", false),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string scrambled = Encrypt::EncodeStr(text, false);
    ExpectScrambled(scrambled, Encrypt::EncodeBase64String(text), DefaultSegments(), kAlphabet);
    EXPECT_EQ(Encrypt::DecodeStr(scrambled), text);
  }
}

TEST_F(Scrambler, AnyTablesOfTheRightFormWork) {
  // Other lengths than the defaults, but again four touching segments that cover 12 letters (1 + 5
  // + 2 + 4), then an empty fifth entry. The noise letters land at 1, 7, 10 and 15.
  const std::vector<std::pair<int, int>> segments = {{0, 1}, {1, 5}, {6, 2}, {8, 4}, {12, 0}};
  const std::string alphabet(kAlphabet.rbegin(), kAlphabet.rend());
  std::string error;
  ASSERT_TRUE(Encrypt::SetTables(segments, alphabet, &error)) << error;
  const std::string text = "a body of some length, 带中文";
  const std::string scrambled = Encrypt::EncodeStr(text, false);
  ExpectScrambled(scrambled, Encrypt::EncodeBase64String(text), segments, alphabet);
  EXPECT_EQ(Encrypt::DecodeStr(scrambled), text);
}

TEST_F(Scrambler, SetTablesRejectsOtherForms) {
  using Segments = std::vector<std::pair<int, int>>;
  // A valid table has five entries: four non-empty segments that touch, start at 0 and cover 12
  // letters, then {12,0}. Some cases break a single rule: with the length -1 the segments still
  // touch and add up to 12 (3 - 1 + 7 + 3), so only the check for an empty or negative length can
  // refuse them. The repeated s likewise keeps the alphabet at 52 letters.
  struct Case {
    const char* why;
    Segments segments;
    std::string alphabet;
  } cases[] = {
      {"four entries", {{0, 3}, {3, 2}, {5, 4}, {9, 3}}, kAlphabet},
      {"six entries", {{0, 3}, {3, 2}, {5, 4}, {9, 3}, {12, 0}, {12, 0}}, kAlphabet},
      {"gap between segments", {{0, 3}, {4, 2}, {6, 3}, {9, 3}, {12, 0}}, kAlphabet},
      {"not from 0", {{1, 3}, {4, 2}, {6, 3}, {9, 3}, {12, 0}}, kAlphabet},
      {"empty segment", {{0, 3}, {3, 0}, {3, 6}, {9, 3}, {12, 0}}, kAlphabet},
      {"negative length", {{0, 3}, {3, -1}, {2, 7}, {9, 3}, {12, 0}}, kAlphabet},
      {"covers 11", {{0, 3}, {3, 2}, {5, 4}, {9, 2}, {11, 0}}, kAlphabet},
      {"covers 13", {{0, 3}, {3, 2}, {5, 4}, {9, 4}, {13, 0}}, kAlphabet},
      {"fifth has a length", {{0, 3}, {3, 2}, {5, 4}, {9, 3}, {12, 4}}, kAlphabet},
      {"51 letters", DefaultSegments(), kAlphabet.substr(1)},
      {"a letter twice", DefaultSegments(), "s" + kAlphabet.substr(1, 50) + "s"},
      {"a digit", DefaultSegments(), "0" + kAlphabet.substr(1)},
      {"53 letters", DefaultSegments(), kAlphabet + "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::string error;
    EXPECT_FALSE(Encrypt::SetTables(c.segments, c.alphabet, &error));
    EXPECT_FALSE(error.empty());
  }
  // The defaults stay in force.
  const std::string scrambled = Encrypt::EncodeStr("still the defaults", false);
  ExpectScrambled(scrambled, Encrypt::EncodeBase64String("still the defaults"), DefaultSegments(), kAlphabet);
}

TEST_F(Scrambler, KeyFormIsFifteenLettersAndDecodesWithAnyLastLetter) {
  const std::string keys[] = {Envelope::RequestKey(""), Envelope::RequestKey("10086"), "pwemrtuz", "Q7m!x2Pz"};
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    // An eight-byte key has 12 Base64 characters, 16 with the noise letters. The key form leaves
    // out the last one, which is noise, and so has 15.
    const std::string header = Encrypt::EncodeStr(key, true);
    ASSERT_EQ(header.size(), 15u);
    // DecodeStr needs the sixteenth character back, but its value does not matter, because index
    // 15 is a noise position. UnscrambleKey takes the 15 as they are.
    for (char letter : kAlphabet) EXPECT_EQ(Encrypt::DecodeStr(header + letter), key) << letter;
    EXPECT_EQ(Envelope::UnscrambleKey(header), key);
    EXPECT_EQ(Envelope::ScrambleKey(key).size(), 15u);
  }
}

TEST_F(Scrambler, NoiseLettersAreDrawnAfresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) seen.insert(Encrypt::EncodeStr("the same text every time", false));
  EXPECT_GT(seen.size(), 1u);
}

TEST_F(Scrambler, DrawsSkipThePoolsFirstLetterAndTakeOutTheDrawnOneAndItsPredecessor) {
  // The first draw picks from index 1 on, then takes the drawn letter and the one before
  // it out of the pool; neither can be the next letter.
  const auto positions = NoisePositions(DefaultSegments());
  // For example, drawing c from a pool "abcd" takes out b and c and leaves "ad"; the next draw
  // starts at index 1 and gives d. The draws are random, so many rounds are needed to meet a
  // forbidden letter if the rule is broken.
  for (int i = 0; i < 1000; ++i) {
    const std::string s = Encrypt::EncodeStr("draw after draw", false);
    const size_t first = kAlphabet.find(s[positions[0]]);
    ASSERT_NE(first, std::string::npos);
    // Also keeps first - 1 below from wrapping around.
    ASSERT_NE(first, 0u) << s;
    ASSERT_NE(s[positions[1]], kAlphabet[first - 1]) << s;
    const std::set<char> letters = {s[positions[0]], s[positions[1]], s[positions[2]], s[positions[3]]};
    ASSERT_EQ(letters.size(), 4u) << s;
  }
}

// Index 0 is never drawn, so "abc" can give only b or c, and a pool of one letter has nothing to
// draw and throws. With 200 draws both indexes are as good as certain to appear.
TEST_F(Scrambler, RandomStrDrawsFromIndexOneOn) {
  std::set<size_t> indexes;
  for (int i = 0; i < 200; ++i) {
    const auto draw = Encrypt::RandomStr("abc");
    ASSERT_GE(draw.randomIndex, 1u);
    ASSERT_LE(draw.randomIndex, 2u);
    EXPECT_EQ(draw.letter, "abc"[draw.randomIndex]);
    indexes.insert(draw.randomIndex);
  }
  EXPECT_THAT(indexes, testing::ElementsAre(1u, 2u));
  EXPECT_THROW(Encrypt::RandomStr("a"), CryptoError);
}

TEST_F(Scrambler, Base64StringsOfEmptyTextAreEmpty) {
  EXPECT_EQ(Encrypt::EncodeBase64String(""), "");
  EXPECT_EQ(Encrypt::DecodeBase64String(""), "");
  EXPECT_EQ(Encrypt::DecodeBase64String(Encrypt::EncodeBase64String("中文")), "中文");
}

TEST_F(Scrambler, TooShortTextsFail) {
  EXPECT_NO_THROW(Encrypt::EncodeStr("12345678", false));  // 12 Base64 letters: just enough
  // Five bytes make 8 Base64 characters, fewer than the 12 the segments cover.
  EXPECT_THROW(Encrypt::EncodeStr("short", false), CryptoError);
  EXPECT_THROW(Encrypt::EncodeStr("", true), CryptoError);
  EXPECT_THROW(Encrypt::DecodeStr(std::string(15, 'A')), CryptoError);
}

TEST(EnvelopeTest, RequestKeyIsTheMd5Prefix) {
  EXPECT_EQ(Envelope::RequestKey(""), "d41d8cd9");  // MD5 of the empty text
  EXPECT_EQ(Envelope::RequestKey("10086"), MD5Encrypt::Md5("10086").substr(0, 8));
}

TEST(EnvelopeTest, SealedBodyIsTheScrambledDesHexOfTheJson) {
  // From vectors/openssl_vectors.txt: DES-CBC of this JSON under key = IV = "Q7m!x2Pz".
  const std::string json = R"({"code":0,"msg":"ok","data":{"id":"42"}})";
  // The JSON is 40 bytes, exactly five DES blocks, so the padding adds a sixth: 48 bytes or 96 hex
  // digits.
  const std::string cipherHex =
      "1B7A1EEB1DA6C513B075A773D9FE4C23C71403D49C8DF4C0B56DF6ACE0391CB1EAD3BF4EB3F1B6C0D15D80CAC56780DA";
  const std::string body = Envelope::SealBody(json, "Q7m!x2Pz");
  // The body itself changes with the noise letters, so the fixed cipher text is compared after
  // unscrambling.
  EXPECT_EQ(Encrypt::DecodeStr(body), cipherHex);
  EXPECT_EQ(Envelope::OpenBody(body, "Q7m!x2Pz"), json);
}

TEST(EnvelopeTest, RoundTripsUnderTheRequestKeyOnly) {
  const std::string json = R"({"verifyinfo":{"UserID":"10086","TokenID":"tok","channel":"zarn_desktop"},"q":"\u4F60\u597D"})";
  const std::string key = Envelope::RequestKey("10086");
  const std::string body = Envelope::SealBody(json, key);
  EXPECT_EQ(Envelope::OpenBody(body, key), json);
  // The key also works after a trip through its scrambled form, the way it can travel beside the
  // body.
  EXPECT_EQ(Envelope::OpenBody(body, Envelope::UnscrambleKey(Envelope::ScrambleKey(key))), json);
  EXPECT_THROW(Envelope::OpenBody(body, Envelope::RequestKey("")), CryptoError);
}

}  // namespace
