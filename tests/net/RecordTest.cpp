// Lenient reading of answer records, and the project identifiers from their sealed resource.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "NetFixture.h"
#include "app/Global.h"
#include "net/ChanelsData.h"
#include "net/ProjectID.h"
#include "net/SAccount.h"
#include "net/ServerSheets.h"
#include "support/Settings.h"

using ::testing::ElementsAre;
using ZarnGame::ProjectIDUtil;
using ZarnGame::RecordReader;

namespace zarn_test {
namespace {

// Int gives 0 for a member that is absent or unreadable; IntIf and a record's HasInt tell
// those apart from a real 0, so a caller can keep what it stored.
TEST(RecordReaderTest, IntegersAndTextsAreReadByTheirTextForm) {
  // Each row gives one JSON object and what every accessor must make of its member "v".
  struct Case {
    const char* json;  // the member "v"
    // Whole numbers count whether written as 5, "5", " -7 " or 2.0. Anything else gives 0,
    // including 1.5, "0x10" and true.
    int asInt;
    // Differs from asInt where the value does not fit 32 bits: 3000000000 is above 2147483647, so
    // Int gives 0 while Int64 keeps it.
    int64_t asInt64;
    const char* asText;
    // False only for a null or absent member. Text such as "abc" is present even though it has no
    // integer.
    bool present;
    std::optional<int> intIf;
  } cases[] = {
      {R"({"v":5})", 5, 5, "5", true, 5},
      {R"({"v":"5"})", 5, 5, "5", true, 5},
      {R"({"v":" -7 "})", -7, -7, " -7 ", true, -7},
      {R"({"v":-1})", -1, -1, "-1", true, -1},
      {R"({"v":0})", 0, 0, "0", true, 0},
      {R"({"v":" -00 "})", 0, 0, " -00 ", true, 0},
      {R"({"v":2.0})", 2, 2, "2", true, 2},
      {R"({"v":0.0})", 0, 0, "0", true, 0},
      {R"({"v":1.5})", 0, 0, "1.5", true, std::nullopt},  // not whole
      {R"({"v":""})", 0, 0, "", true, std::nullopt},
      {R"({"v":"abc"})", 0, 0, "abc", true, std::nullopt},
      {R"({"v":"0x10"})", 0, 0, "0x10", true, std::nullopt},
      {R"({"v":true})", 0, 0, "True", true, std::nullopt},
      {R"({"v":null})", 0, 0, "", false, std::nullopt},
      {R"({})", 0, 0, "", false, std::nullopt},
      {R"({"v":"1700000000123"})", 0, 1700000000123, "1700000000123", true, std::nullopt},  // past int: 0
      {R"({"v":3000000000})", 0, 3000000000, "3000000000", true, std::nullopt},
      {R"({"v":{"x":1}})", 0, 0, "", true, std::nullopt},
      {R"({"v":[0]})", 0, 0, "", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto j = nlohmann::json::parse(c.json);
    RecordReader r(j);
    EXPECT_EQ(r.Int("v"), c.asInt);
    EXPECT_EQ(r.Int64("v"), c.asInt64);
    // The search starts at index 1 to pass over the outer brace, so it finds a hit just for rows
    // whose value is an object or a list. Their text form is not pinned here.
    if (std::string(c.json).find_first_of("{[", 1) == std::string::npos) {
      EXPECT_EQ(r.Text("v"), c.asText);
    }
    EXPECT_EQ(r.Has("v"), c.present);
    EXPECT_EQ(r.IntIf("v"), c.intIf);
    // HasInt on a whole record must agree with IntIf on the reader, row by row.
    EXPECT_EQ(ZarnGame::ReadRecord<ZarnGame::DataBase>(j)->HasInt("v"), c.intIf.has_value());
  }
  // Not an object at all: everything is absent.
  const nlohmann::json text = "just text";
  // A JSON string at the top level must read as an empty record, not throw.
  EXPECT_EQ(RecordReader(text).Int("v"), 0);
  EXPECT_EQ(RecordReader(text).Text("v"), "");
  EXPECT_EQ(RecordReader(text).IntIf("v"), std::nullopt);
}

// The allowance members of an answer: a record read again forgets what the last one had.
TEST(RecordReaderTest, AnAnswerTellsAMissingAllowanceFromZero) {
  auto answer = ZarnGame::ReadRecord<AnswerData>(
      nlohmann::json::parse(R"({"success":1,"subscribe_daily_num":0,"DailyQaCount":{"n":3}})"));
  // The stored 0 is a real one that the answer sent, which the value alone could not show.
  EXPECT_TRUE(answer->HasInt("subscribe_daily_num"));
  EXPECT_EQ(answer->subscribe_daily_num, 0);
  // The member is there but holds an object, so it is present without being an integer.
  EXPECT_TRUE(answer->Has("DailyQaCount"));
  EXPECT_FALSE(answer->HasInt("DailyQaCount"));
  // Reads into the same object again. The parsed JSON is a temporary that lives until the end of
  // this statement, so what the checks below ask for has to be kept by the record itself. The text
  // "12" counts as an integer; the allowance sent the first time is now reported missing.
  answer->Read(RecordReader(nlohmann::json::parse(R"({"success":1,"DailyQaCount":"12"})")));
  EXPECT_FALSE(answer->HasInt("subscribe_daily_num"));
  EXPECT_TRUE(answer->HasInt("DailyQaCount"));
  EXPECT_EQ(answer->DailyQaCount, 12);
}

TEST(RecordReaderTest, SheetsReadNestedListsAndKeepWhatTheyDoNotRead) {
  const auto j = nlohmann::json::parse(R"({
    "success": "1", "contact_us_open": 1, "cVideoCD": "30", "qa_frequency_200": 40,
    "cPreQuestionConfig": [{"id": "3", "title": "写诗", "qa_postion": "chat", "sort": "2"}, "junk", 7],
    "cCreaterConfig": {"not": "a list"},
    "cGrowTime": {"a": 1},
    "popUpContent": {"title": "t"}
  })");
  // Numbers and texts are mixed on purpose: "1" and 1 must fill an integer member alike.
  auto sheet = ZarnGame::ReadRecord<GameConfigSheet>(j);
  EXPECT_EQ(sheet->success, 1);
  EXPECT_EQ(sheet->cVideoCD, 30);
  // An absent text member reads as empty.
  EXPECT_EQ(sheet->msg, "");
  // The list has three entries, but "junk" and 7 are not objects and are skipped, which leaves one
  // record.
  ASSERT_EQ(sheet->cPreQuestionConfig.size(), 1u);
  EXPECT_EQ(sheet->cPreQuestionConfig[0].id, 3);
  EXPECT_EQ(sheet->cPreQuestionConfig[0].title, "写诗");
  // The sort value arrives as the text "2" and is compared as a number.
  EXPECT_EQ(SortKeyOf(sheet->cPreQuestionConfig[0].sort), 2.0);
  // An object where a list is expected gives an empty list, not a failure of the whole sheet.
  EXPECT_TRUE(sheet->cCreaterConfig.empty());
  // Kept as JSON with its single member "a", without being read into fields.
  EXPECT_EQ(sheet->cGrowTime.size(), 1u);
  EXPECT_EQ(sheet->qa_frequency_200, 40);
  EXPECT_TRUE(sheet->HasPopUp());
  EXPECT_TRUE(sheet->Has("cVideoCD"));
  EXPECT_FALSE(sheet->Has("apk_url"));

  auto user = ZarnGame::ReadRecord<UserInfoSheet>(nlohmann::json::parse(
      R"({"userid": 123, "tokenid": "abcdefgh", "cClientMoreGameUrlBtnShow": "1", "ServerTime": "1700000000",
          "popUpContent": "not an object"})"));
  // A numeric id becomes text, the other direction of the same leniency.
  EXPECT_EQ(user->userid, "123");
  EXPECT_TRUE(user->ShowMoreGameBtn());
  EXPECT_FALSE(user->ShowNoticePushContent());
  EXPECT_EQ(user->ServerTimeSeconds(), 1700000000);
  // The member is present but is a text; a pop-up needs an object, as in the sheet above.
  EXPECT_FALSE(user->HasPopUp());
}

class ProjectIdTest : public NetFixture {};

TEST_F(ProjectIdTest, TheSealedRecordIsReadAndAddressesEndInASlash) {
  // Neither address ends in a slash, so the getters have to add it.
  WriteProjectId({{"m_debugUri", "http://127.0.0.1:1/api"}, {"m_Universal_Links", "https://links.example"}});
  const auto* id = ProjectIDUtil::GetProjectID();
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->DebugUri(), "http://127.0.0.1:1/api/");
  EXPECT_EQ(id->Universal_Links(), "https://links.example/");
  EXPECT_EQ(id->channel, "zarn_desktop");
  EXPECT_EQ(ZarnGame::Data::ChanelsData::channel(), "zarn_desktop");
  // Paths are appended directly to the address; without the added slash this would end in
  // "apiv1/vxd".
  EXPECT_EQ(SAccount::requestGameConfigurationSheet(), "http://127.0.0.1:1/api/v1/vxd");
}

TEST_F(ProjectIdTest, SettingsAndTheServerOptionOverrideTheRecord) {
  ZarnGame::Settings::MergeForTests({{"project_id", {{"channel", "from-settings"}, {"rewardID", "r-1"}}}});
  ProjectIDUtil::SetServerOverride("http://127.0.0.1:4242");
  // Reads the record again after both overrides are in place, since the fixture may already have
  // loaded it without them.
  ProjectIDUtil::InitID();
  const auto* id = ProjectIDUtil::GetProjectID();
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->channel, "from-settings");
  EXPECT_EQ(id->rewardID, "r-1");
  // The server option replaces the debug and the release address alike, and it too gets its
  // closing slash.
  EXPECT_EQ(id->DebugUri(), "http://127.0.0.1:4242/");
  EXPECT_EQ(id->ReleaseUri(), "http://127.0.0.1:4242/");
}

TEST_F(ProjectIdTest, AMissingOrUndecryptableRecordGivesNoneAndEmptyAddresses) {
  struct Case {
    const char* name;
    // Puts the resource into the state under test; the steps work on the fixture's own directory,
    // so they run one after another on the same file.
    std::function<void()> prepare;
  } cases[] = {
      {"missing", [this] { std::filesystem::remove(resourceDir / "Data/ID/SettingIDCfg.txt"); }},
      {"not hex", [this] { WriteResource("Data/ID/SettingIDCfg.txt", "this is not a sealed record"); }},
      {"wrong layer", [this] { WriteResource("Data/ID/SettingIDCfg.txt", "0123456789ABCDEF"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    ProjectIDUtil::InitID();
    // Without this, an address built from an earlier record could still be in use when the path is
    // checked.
    SAccount::Reset();
    EXPECT_EQ(ProjectIDUtil::GetProjectID(), nullptr);
    // With no record the base address is empty, so only the relative path is left.
    EXPECT_EQ(SAccount::answer(), "v1/VEQ");
  }
}

TEST_F(ProjectIdTest, BannerPlacementsFollowTheReadType) {
  Global::readIDType = 1;  // a ready record: plain JSON
  WriteResource("Data/ID/SettingIDCfg.txt",
                R"({"m_debugUri":"http://a/","bannerInfo":[{"bannerType":300,"bannerID":"mid-1"}],
                    "bannerMap":{"Long":"long-1"}})");
  ProjectIDUtil::InitID();
  const auto* id = ProjectIDUtil::GetProjectID();
  ASSERT_NE(id, nullptr);
  // With read type 1 the placements come from the bannerInfo list, where the numeric type 300 maps
  // to Mid.
  auto fromList = id->GetbannerInfo();
  ASSERT_EQ(fromList.size(), 1u);
  EXPECT_EQ(fromList[ZarnGame::BannerHeightType::Mid], "mid-1");
  // Changed without loading the record again: the getter looks at the read type on each call, and
  // now takes bannerMap, whose keys are the names of the heights. Each result has one entry, so
  // the two sources are not merged.
  Global::readIDType = 0;
  auto fromMap = id->GetbannerInfo();
  ASSERT_EQ(fromMap.size(), 1u);
  EXPECT_EQ(fromMap[ZarnGame::BannerHeightType::Long], "long-1");
}

}  // namespace
}  // namespace zarn_test
