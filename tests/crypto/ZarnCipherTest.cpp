// The developer tool, run as a program, and the resources it sealed during the build.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "crypto/DESEncryption.h"
#include "crypto/Envelope.h"
#include "crypto/StringExtend.h"
#include "tests/crypto/CryptoTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using namespace ZarnGame;
using namespace ZarnGame::Encryption;
using crypto_test::DefaultSettings;

// Runs zarn-cipher through the shell and compares what it writes with the crypto classes called in
// this process, so that the tool and the app can read each other's texts. Run quotes the
// arguments, redirects the three standard streams to files in the fixture's temporary directory,
// and gathers exit code and texts in a Result. The BuiltResources tests start no tool: they open
// files in the resource directory with the default keys, so the build must have sealed them
// beforehand.
struct Result {
  int exit = -1;
  std::string out, err;
};

// Single quotes make a POSIX shell take everything literally except the single quote itself. That
// one closes the quotes, adds an escaped quote and opens them again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class ZarnCipher : public testing::Test {
 protected:
  // Standard input comes from a file, empty unless the caller gives a text, so a command that
  // reads it meets end of file instead of waiting. The next Run overwrites the stream files, which
  // is why Result holds their contents and not their paths.
  Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
    dir_.Write("stdin.txt", input);
    std::string cmd = Quote(ZARN_BIN_DIR "/zarn-cipher");
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " <" + Quote(dir_ / "stdin.txt") + " >" + Quote(dir_ / "stdout.txt") + " 2>" + Quote(dir_ / "stderr.txt");
    const int status = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, from which the exit code has to be extracted. -1 marks a
    // program ended by a signal, and cannot be mistaken for an exit code, as those run from 0 to
    // 255.
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = zarn_test::ReadFile(dir_ / "stdout.txt");
    r.err = zarn_test::ReadFile(dir_ / "stderr.txt");
    return r;
  }

  // A failure is a non-zero exit with exactly one line on standard error and nothing on standard output.
  static void ExpectOneLineError(const Result& r, int exitCode) {
    EXPECT_EQ(r.exit, exitCode) << r.err;
    // MatchesRegex has to match the whole text, so a second line, or a missing line break at the
    // end, fails.
    EXPECT_THAT(r.err, testing::MatchesRegex("zarn-cipher: [^\n]+\n"));
    EXPECT_EQ(r.out, "");
  }

  // googletest makes a new fixture object for each test, so each starts with a directory of its
  // own.
  zarn_test::TempDir dir_;
  const std::string tableKey_ = DefaultSettings()["table_des_key"];
};

const std::string kJson = R"({"popUpContent":{"title":"提示","buttonList":[{"type":"goto","content":"关闭"}]}})";

TEST_F(ZarnCipher, HelpPrintsUsage) {
  const Result r = Run({"--help"});
  EXPECT_EQ(r.exit, 0);
  EXPECT_THAT(r.out, testing::HasSubstr("usage: zarn-cipher"));
  EXPECT_THAT(r.out, testing::HasSubstr("envelope-decode"));
}

TEST_F(ZarnCipher, TableRoundTripsAndIsTheUpperCaseHexTheAppReads) {
  dir_.Write("table.json", kJson);
  ASSERT_EQ(Run({"seal-table", "--key", tableKey_, dir_ / "table.json", dir_ / "table.txt"}).exit, 0);
  const std::string sealed = zarn_test::ReadFile(dir_ / "table.txt");
  EXPECT_TRUE(crypto_test::IsUpperHex(sealed)) << sealed;
  // Equal hex is a stronger check than a round trip: the tool and the library must seal the same
  // text under the same key identically.
  EXPECT_EQ(sealed, DESEncryption::DESEncrypt(kJson, tableKey_, true));
  EXPECT_EQ(StringExtend::EncryptionData(sealed, EncryptionType::DES, tableKey_), kJson);

  const Result opened = Run({"open-table", "--key", tableKey_, dir_ / "table.txt"});
  EXPECT_EQ(opened.exit, 0) << opened.err;
  // The final line break is added on output; the sealed text itself opens to kJson without it, as
  // checked above.
  EXPECT_EQ(opened.out, kJson + "\n");
}

// A project record is sealed with AES first and DES over it. Opening goes the other way: DES under
// local_des_key gives Base64 text, and AES, called without a key so that the built-in one applies,
// gives the JSON.
TEST_F(ZarnCipher, ProjectRecordRoundTripsThroughBothLayers) {
  dir_.Write("id.json", R"({"channel":"zarn_desktop","m_debugUri":"http://127.0.0.1:8080/"})");
  ASSERT_EQ(Run({"seal-id", dir_ / "id.json", dir_ / "Data/ID/SettingIDCfg.txt"}).exit, 0);
  const std::string sealed = zarn_test::ReadFile(dir_ / "Data/ID/SettingIDCfg.txt");
  const std::string localDes = DefaultSettings()["local_des_key"];
  const std::string base64 = StringExtend::LoadEncryptionData(sealed, EncryptionType::DES, true, localDes);
  EXPECT_EQ(StringExtend::LoadEncryptionData(base64, EncryptionType::AES, true),
            R"({"channel":"zarn_desktop","m_debugUri":"http://127.0.0.1:8080/"})");

  const Result opened = Run({"open-id", dir_ / "Data/ID/SettingIDCfg.txt"});
  EXPECT_EQ(opened.exit, 0) << opened.err;
  EXPECT_EQ(opened.out, R"({"channel":"zarn_desktop","m_debugUri":"http://127.0.0.1:8080/"})"
                        "\n");
}

TEST_F(ZarnCipher, EnvelopeEncodeGivesTheHeaderAndFormValueAndDecodesBack) {
  const std::string body = R"({"verifyinfo":{"UserID":"10086","TokenID":"t0k3n","channel":"zarn_desktop"}})";
  // The input ends with a line break, as piped text usually does, but the body opened from the
  // form value below must not contain it.
  const Result encoded = Run({"envelope-encode", "--user-id", "10086"}, body + "\n");
  ASSERT_EQ(encoded.exit, 0) << encoded.err;
  const auto lines = zarn_test::Lines(encoded.out);
  ASSERT_EQ(lines.size(), 2u) << encoded.out;
  ASSERT_THAT(lines[0], testing::MatchesRegex("key: [A-Za-z0-9+/=]{15}"));
  ASSERT_THAT(lines[1], testing::MatchesRegex("C: [A-Za-z0-9+/=]+"));
  // Cuts off the labels: "key: " is 5 characters and "C: " is 3. The header is the request key in
  // scrambled form, 15 characters long.
  const std::string header = lines[0].substr(5), form = lines[1].substr(3);
  const std::string key = Envelope::RequestKey("10086");
  EXPECT_EQ(Envelope::UnscrambleKey(header), key);
  EXPECT_EQ(Envelope::OpenBody(form, key), body);

  // The --key option takes either form, the plain request key or the scrambled header, and both
  // must open the same body.
  for (const std::string& k : {key, header}) {
    SCOPED_TRACE(k);
    const Result decoded = Run({"envelope-decode", "--key", k}, form + "\n");
    EXPECT_EQ(decoded.exit, 0) << decoded.err;
    EXPECT_EQ(decoded.out, body + "\n");
  }

  // With no user id the key is that of the empty text.
  const Result anonymous = Run({"envelope-encode"}, "{}");
  ASSERT_EQ(anonymous.exit, 0);
  // Takes everything after the label, including the line break at the end, which the substr in the
  // next line removes.
  const std::string anonForm = anonymous.out.substr(anonymous.out.find("C: ") + 3);
  EXPECT_EQ(Envelope::OpenBody(anonForm.substr(0, anonForm.size() - 1), Envelope::RequestKey("")), "{}");
}

// Exit code 2 stands for a wrong command line, including a key of the wrong form, and 1 for a
// correct command whose file or text cannot be used. The non-ASCII key has eight characters but 24
// bytes in UTF-8, so counting characters would not be enough to refuse it.
TEST_F(ZarnCipher, BadUsageAndBadInputFailWithOneLine) {
  dir_.Write("table.json", kJson);
  dir_.Write("broken.json", "{\"a\":");
  dir_.Write("garbage.txt", "not hex at all");
  // Properly sealed under the table key, so the case that opens it with another key fails because
  // of the key and not because of the format.
  dir_.Write("sealed.txt", DESEncryption::DESEncrypt(kJson, tableKey_, true));
  struct Case {
    const char* why;
    std::vector<std::string> args;
    std::string input;
    int exit;
  } cases[] = {
      {"no command", {}, "", 2},
      {"unknown command", {"frobnicate"}, "", 2},
      {"unknown option", {"seal-table", "--kee", tableKey_, dir_ / "table.json", dir_ / "o.txt"}, "", 2},
      {"option without value", {"open-table", "--key"}, "", 2},
      {"missing --key", {"open-table", dir_ / "sealed.txt"}, "", 2},
      {"key of 7 letters", {"open-table", "--key", "1234567", dir_ / "sealed.txt"}, "", 2},
      {"key not ASCII", {"open-table", "--key", "密钥密钥密钥密钥", dir_ / "sealed.txt"}, "", 2},
      {"missing OUT", {"seal-table", "--key", tableKey_, dir_ / "table.json"}, "", 2},
      {"option of another command", {"seal-id", "--key", tableKey_, dir_ / "table.json", dir_ / "o.txt"}, "", 2},
      {"IN missing", {"seal-id", dir_ / "nothing.json", dir_ / "o.txt"}, "", 1},
      {"IN not JSON", {"seal-table", "--key", tableKey_, dir_ / "broken.json", dir_ / "o.txt"}, "", 1},
      {"table not hex", {"open-table", "--key", tableKey_, dir_ / "garbage.txt"}, "", 1},
      {"table under another key", {"open-table", "--key", "pwemrtuz", dir_ / "sealed.txt"}, "", 1},
      {"record not sealed", {"open-id", dir_ / "sealed.txt"}, "", 1},
      {"settings file missing", {"--settings", dir_ / "none.json", "envelope-encode"}, "{}", 1},
      {"settings file not JSON", {"--settings", dir_ / "broken.json", "envelope-encode"}, "{}", 1},
      {"body not JSON", {"envelope-encode"}, "{\"a\":", 1},
      {"answer not scrambled", {"envelope-decode", "--key", "d41d8cd9"}, "%%%%%%%%%%%%%%%%%%%%%%%%", 1},
      {"answer empty", {"envelope-decode", "--key", "d41d8cd9"}, "", 1},
      {"decode key of 9", {"envelope-decode", "--key", "d41d8cd9x"}, "whatever", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ExpectOneLineError(Run(c.args, c.input), c.exit);
  }
  // The failing commands that name o.txt as their output must not leave it behind, not even empty.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "o.txt"));
}

TEST_F(ZarnCipher, SettingsFileOverridesTheDefaults) {
  // The file names only what it changes; the rest comes from the defaults.
  dir_.Write("over.json", R"({"local_des_key":"abcdefgh"})");
  dir_.Write("id.json", "{\"x\":1}");
  ASSERT_EQ(Run({"--settings", dir_ / "over.json", "seal-id", dir_ / "id.json", dir_ / "id.txt"}).exit, 0);
  const std::string sealed = zarn_test::ReadFile(dir_ / "id.txt");
  // Only the outer DES layer is opened here, which is enough to show that the overriding key was
  // used for sealing.
  EXPECT_NO_THROW(DESEncryption::DESDnScript(sealed, "abcdefgh"));
  ExpectOneLineError(Run({"open-id", dir_ / "id.txt"}), 1);  // the defaults' key does not open it
  // The same file opens once the override is given, so the failure above came from the key and not
  // from a damaged file.
  EXPECT_EQ(Run({"--settings", dir_ / "over.json", "open-id", dir_ / "id.txt"}).out, "{\"x\":1}\n");
}

TEST(BuiltResources, ProjectRecordOpensWithTheLocalKeysAndCarriesEveryField) {
  const std::string sealed = zarn_test::ReadFile(ZARN_RESOURCE_DIR "/Data/ID/SettingIDCfg.txt");
  ASSERT_FALSE(sealed.empty()) << "the build did not seal Data/ID/SettingIDCfg.txt";
  const std::string localDes = DefaultSettings()["local_des_key"];
  const std::string json = StringExtend::LoadEncryptionData(
      StringExtend::LoadEncryptionData(sealed, EncryptionType::DES, true, localDes), EncryptionType::AES, true);
  const auto record = nlohmann::json::parse(json);
  const char* fields[] = {"m_debugUri", "m_ReleaseUri", "m_Universal_Links", "channel", "m_wxAppID", "m_wxAppSecret",
                          "gromoreAPPID", "gromoreAPPName", "rewardID", "interstitialID", "quanPingID", "bannerInfo",
                          "bannerMap", "xunFeiAPPKey", "xunFeiAPPSecret", "xunFeiAppID", "m_hsLicense", "m_hsAppID",
                          "YM_APP_KEY", "OpenInstall_APP_KEY", "YM_Message", "YM_Master", "InternalPort",
                          "InternalHeadUri"};
  // Only presence is required here, so a field may be empty. The checks below compare the values
  // that have a known source.
  for (const char* f : fields) EXPECT_TRUE(record.contains(f)) << f;
  EXPECT_EQ(record["m_wxAppID"], DefaultSettings()["wechat"]["app_id"]);
  // Both hold the secret only in a build that ships it (ZARN_CLIENT_WECHAT_EXCHANGE).
  const auto built = nlohmann::json::parse(zarn_test::ReadFile(ZARN_RESOURCE_DIR "/settings/defaults.json"));
  // Settings without app_secret read as empty text through value(). The record must then hold an
  // empty string too, since get<std::string> throws on null.
  EXPECT_EQ(record["m_wxAppSecret"].get<std::string>(), built["wechat"].value("app_secret", ""));
  EXPECT_EQ(record["channel"], "zarn_desktop");
  for (const char* height : {"Short", "Mid", "Long"}) EXPECT_TRUE(record["bannerMap"].contains(height)) << height;
}

TEST(BuiltResources, NetworkPopUpTableOpensWithTheTableKey) {
  const std::string sealed = zarn_test::ReadFile(ZARN_RESOURCE_DIR "/Simulation_Pop.txt");
  ASSERT_FALSE(sealed.empty()) << "the build did not seal Simulation_Pop.txt";
  const std::string text = StringExtend::EncryptionData(sealed, EncryptionType::DES, DefaultSettings()["table_des_key"].get<std::string>());
  const auto pop = nlohmann::json::parse(text)["popUpContent"];
  // Indexing a const json array past its end is undefined behaviour, so the size is asserted
  // before buttons 0 and 1 are read.
  ASSERT_GE(pop["buttonList"].size(), 2u);
  EXPECT_EQ(pop["buttonList"][0]["type"], "url");  // filled with the share address at run time
  EXPECT_EQ(pop["buttonList"][1]["type"], "goto");
  EXPECT_EQ(pop["contentList"][0]["type"], "text");
  EXPECT_THAT(pop["contentList"][0]["content"].get<std::string>(), testing::HasSubstr("网络"));
}

// The two files are compared as whole texts, so a copy left over from before a settings change
// fails.
TEST(BuiltResources, SettingsAreCopiedBesideThePrograms) {
  EXPECT_EQ(zarn_test::ReadFile(ZARN_RESOURCE_DIR "/settings/defaults.json"),
            crypto_test::SlurpFile(ZARN_SOURCE_DIR "/resources/settings/defaults.json"));
}

}  // namespace
