// Every body recipe, member by member and in order, and the builder's JSON rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "NetFixture.h"
#include "account/EquipmentParametersData.h"
#include "app/DataManager.h"
#include "app/Global.h"
#include "net/ChanelsData.h"
#include "net/RequestWeb.h"
#include "net/SerParaAppend.h"
#include "net/ServerPara.h"
#include "crypto/Envelope.h"
#include "support/JsonText.h"
#include "support/Settings.h"
#include "support/TimeUtil.h"

using ::testing::ElementsAreArray;
using ::testing::StartsWith;
using ZarnGame::Data::EquipmentParametersData;

namespace zarn_test {
namespace {

// Puts the sources of the request bodies into a known state and checks the text that the
// SerParaAppend recipes build from them. SetUp signs a user in, stores device and order values,
// replaces the ServerParaSources callbacks and fixes the clock; the recipes read these shared
// places themselves, so most take no arguments. Expected gives the value a member name must carry
// in that state, and the table test walks every parsed body against it. The other tests cover
// request ids, escaping, failure, stored fallbacks, the ServerPara builder and the request key.
class BodyRecipeTest : public NetFixture {
 protected:
  void SetUp() override {
    // The base fixture goes first, so that nothing it sets up can replace the values below.
    NetFixture::SetUp();
    SignIn("u-1", "token-12345678");
    ZarnGame::Data::ChanelsData::channel() = "huawei";
    Global::version_Game = "1.0.3";
    EquipmentParametersData::SetImei1("imei-1");
    EquipmentParametersData::SetImei2("imei-2");
    EquipmentParametersData::SetMac("02:00:00:00:00:00");
    EquipmentParametersData::SetOaid("oaid-9");
    ZarnGame::DataManager::Inst()->SaveStringValue("Current_subscribe_id", "plan-3");
    ZarnGame::DataManager::Inst()->SaveStringValue("WX_out_trade_no", "order-77");
    // A reference, not a copy: the recipes read the shared sources, so assigning to a copy would
    // have no effect on them.
    auto& s = ServerParaSources::Current();
    s.device_id = [] { return "android-id"; };
    // The slash is there on purpose: the body carries only the part before it, "Android OS 13 "
    // with its trailing space, as Expected lists it.
    s.op_ver = [] { return "Android OS 13 / API-33 (TQ3A)"; };
    s.device = [] { return "Pixel"; };
    s.device_model = [] { return "Pixel 7"; };
    s.openid = [] { return "open-1"; };
    s.unionid = [] { return "union-1"; };
    s.nickname = [] { return "阿明"; };
    s.headurl = [] { return "http://img/h.png"; };
    s.access_token = [] { return "at-1"; };
    s.refresh_token = [] { return "rt-1"; };
    s.wx_code = [] { return "code-1"; };
    s.adSource = [] { return "pangle"; };
    // One source feeds two members, "key" in the ad reports and "adId" in GetADFirst, so Expected
    // has play-key twice.
    s.adId = [] { return "play-key"; };
    s.videoID = [] { return "video-5"; };
    s.ecpm = [] { return "12.5"; };
    s.biddingType = [] { return "1"; };
    RequestWeb::skey = "server-skey";
    // With the clock fixed, the "time" member can be compared exactly, as the text 1700000000.
    ZarnGame::TimeUtil::SetClock(
        [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)); });
  }
  void TearDown() override {
    // The clock is shared by the process and would stay fixed for later tests if it were not
    // cleared.
    ZarnGame::TimeUtil::SetClock(nullptr);
    NetFixture::TearDown();
  }

  // The value each member name carries with the state above.
  static std::string Expected(const std::string& name) {
    static const std::map<std::string, std::string> values = {
        {"UserID", "u-1"},
        {"TokenID", "token-12345678"},
        {"channel", "huawei"},
        {"time", "1700000000"},
        {"app_version", "1.0.3"},
        {"device_id", "android-id"},
        {"client_os", "1"},
        {"imei1_ori", "imei-1"},
        {"imei2_ori", "imei-2"},
        {"mac_ori", "02:00:00:00:00:00"},
        {"oaid", "oaid-9"},
        {"op_ver", "Android OS 13 "},
        {"device", "Pixel"},
        {"device_model", "Pixel 7"},
        {"openid", "open-1"},
        {"unionid", "union-1"},
        {"nickname", "阿明"},
        {"headurl", "http://img/h.png"},
        {"access_token", "at-1"},
        {"refresh_token", "rt-1"},
        {"code", "code-1"},
        {"session", "zzz"},
        {"subscribe_id", "plan-3"},
        {"out_trade_no", "order-77"},
        {"chat_user", "cu"},
        {"chatId", "chat-1"},
        {"skey", "server-skey"},
        {"role_id", "role-2"},
        {"qa_postion", "chat"},
        {"id", "model-4"},
        {"Type", "OnBannerAdShow"},
        {"ADSource", "pangle"},
        {"key", "play-key"},
        {"VideoID", "video-5"},
        {"adId", "play-key"},
        {"mEcpm", "12.5"},
        {"mReqBiddingType", "1"},
        {"bd_did", ""},
        {"deviceToken", ""},
        {"token_limit", "300"},
    };
    auto it = values.find(name);
    // A name missing from the map gives "?", which none of the listed values equals, so a new
    // member fails until its value is added here.
    return it == values.end() ? "?" : it->second;
  }

  // ordered_json keeps members in the order of the text, while the plain json type sorts them by
  // name, which would make the order checks meaningless.
  static std::vector<std::string> Keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
  }

  // Some fields reach the body under other names: question_model_id as "id", question_postion as
  // "qa_postion" and chat_id as "chatId".
  static SerParaAppend::PreAnswerData PreAnswer() {
    SerParaAppend::PreAnswerData d;
    d.role_id = "role-2";
    d.question_model_id = "model-4";
    d.chat_id = "chat-1";
    d.question_postion = "chat";
    // Given as a number but written as text: the body carries "300" in quotes.
    d.token_limit = 300;
    return d;
  }
};

TEST_F(BodyRecipeTest, EveryRecipeHasItsMembersInOrderWithTheirValues) {
  const std::vector<std::string> VI = {"UserID", "TokenID", "channel"};
  struct Case {
    const char* name;
    // Held as a function so that it runs inside the loop, under the trace with its name. Recipes
    // that take arguments are wrapped in a lambda.
    std::function<std::string()> recipe;
    std::vector<std::string> members;
    std::vector<std::string> verifyinfo;  // empty: no verifyinfo member
  } cases[] = {
      {"GetConfig", SerParaAppend::GetConfig, {"verifyinfo", "time", "app_version"}, VI},
      {"GetVisitorLogin",
       SerParaAppend::GetVisitorLogin,
       {"device_id", "client_os", "channel", "imei1_ori", "imei2_ori", "mac_ori", "oaid", "op_ver", "device",
        "device_model", "app_version", "time"},
       {}},
      {"GetVisitorLoginWithData",
       SerParaAppend::GetVisitorLoginWithData,
       {"verifyinfo", "channel", "oaid", "device", "device_model"},
       VI},
      {"GetWXLogin",
       SerParaAppend::GetWXLogin,
       {"verifyinfo", "device_id", "client_os", "channel", "imei1_ori", "imei2_ori", "mac_ori", "oaid", "op_ver",
        "device", "device_model", "openid", "unionid", "nickname", "headurl", "access_token", "refresh_token", "code"},
       VI},
      {"CustomDefaulVeryInfo", SerParaAppend::CustomDefaulVeryInfo, {"verifyinfo"}, {"UserID", "TokenID"}},
      {"GetSubsHistroy", SerParaAppend::GetSubsHistroy, {"verifyinfo"}, VI},
      {"Subscribe", SerParaAppend::Subscribe, {"verifyinfo", "subscribe_id"}, VI},
      {"QuerySubscribe", SerParaAppend::QuerySubscribe, {"verifyinfo", "subscribe_id", "out_trade_no"}, VI},
      {"SubscribeClose", SerParaAppend::SubscribeClose, {"verifyinfo", "out_trade_no"}, VI},
      {"AskQuestion",
       [] { return SerParaAppend::AskQuestion(R"([{"user":"你好"}])", "cu", "chat-1", "server-skey"); },
       {"verifyinfo", "question", "chat_user", "chatId", "skey"},
       VI},
      {"GetPreAnswerData without limit",
       [] { return SerParaAppend::GetPreAnswerData(PreAnswer(), false); },
       {"verifyinfo", "role_id", "chatId", "qa_postion", "id", "request_id"},
       VI},
      {"GetPreAnswerData with limit",
       [] { return SerParaAppend::GetPreAnswerData(PreAnswer(), true); },
       {"verifyinfo", "role_id", "chatId", "qa_postion", "id", "request_id", "token_limit"},
       VI},
      {"UserEvent with VideoID",
       [] { return SerParaAppend::UserEvent("OnBannerAdShow", "", false); },
       {"verifyinfo", "Type", "VideoID"},
       VI},
      {"UserEvent without VideoID",
       [] { return SerParaAppend::UserEvent("OnBannerAdShow", "ignored", true); },
       {"verifyinfo", "Type"},
       VI},
      {"GetADFirst", SerParaAppend::GetADFirst, {"verifyinfo", "adId"}, VI},
      {"GetADClick_OnReward",
       [] { return SerParaAppend::GetADClick_OnReward(""); },
       {"verifyinfo", "key", "ADSource", "VideoID", "mEcpm", "mReqBiddingType", "skey"},
       VI},
      {"ShowAD",
       [] { return SerParaAppend::ShowAD("OnBannerAdShow"); },
       {"verifyinfo", "Type", "ADSource", "time", "key", "VideoID", "mEcpm", "mReqBiddingType", "bd_did", "skey",
        "sign"},
       VI},
      {"CloseAD", SerParaAppend::CloseAD, {"verifyinfo", "ADSource", "time", "key", "skey", "VideoID"}, VI},
      {"GetADFail",
       SerParaAppend::GetADFail,
       {"verifyinfo", "channel", "imei1_ori", "imei2_ori", "mac_ori", "op_ver", "app_version", "session",
        "device_model", "bd_did", "device", "oaid", "deviceToken"},
       VI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.recipe();
    auto body = ZarnGame::JsonText::Parse(text);
    // Both conditions are needed before the body is dereferenced and walked; the text is printed
    // because a parse failure alone would not show what was built.
    ASSERT_TRUE(body && body->is_object()) << text;
    // Compares order and number as well as names, so a member that is added, lost or moved fails.
    EXPECT_THAT(Keys(*body), ElementsAreArray(c.members));
    for (auto it = body->begin(); it != body->end(); ++it) {
      SCOPED_TRACE(it.key());
      if (it.key() == "verifyinfo") {
        EXPECT_THAT(Keys(*it), ElementsAreArray(c.verifyinfo));
        // get<std::string> throws on anything but text, so an id written as a number fails here as
        // well.
        for (auto v = it->begin(); v != it->end(); ++v) EXPECT_EQ(v->get<std::string>(), Expected(v.key()));
      } else if (it.key() == "question") {
        EXPECT_EQ(ZarnGame::JsonText::Write(*it), R"([{"user":"\u4F60\u597D"}])");
      } else if (it.key() == "request_id") {
        ASSERT_TRUE(it->is_string());
        // The id differs from call to call, so only its type and length can be checked.
        EXPECT_EQ(it->get<std::string>().size(), 16u);
      } else if (it.key() == "sign") {
        // Compared with the setting itself, so a change of the configured value needs no change
        // here.
        EXPECT_EQ(it->get<std::string>(), ZarnGame::Settings::Text("/ad_sign"));
      } else {
        // Also holds for values that look like numbers, such as time, client_os and mEcpm: they go
        // out as text.
        ASSERT_TRUE(it->is_string());
        EXPECT_EQ(it->get<std::string>(), Expected(it.key()));
      }
    }
    // The wire text is what the app's writer makes: compact and pure ASCII.
    EXPECT_EQ(text, ZarnGame::JsonText::Write(*body));
  }
}

TEST_F(BodyRecipeTest, TheWeChatInfoBodyWrapsEverythingAsVerifyInfo) {
  auto body = ZarnGame::JsonText::Parse(SerParaAppend::GetUserWXInfo());
  ASSERT_TRUE(body);
  EXPECT_THAT(Keys(*body), ElementsAreArray({"verifyinfo"}));
  // The name appears at two levels: the outer verifyinfo encloses the whole body, and the inner
  // one is its first member.
  EXPECT_THAT(Keys((*body)["verifyinfo"]), ElementsAreArray({"verifyinfo", "device_id", "session", "time"}));
}

TEST_F(BodyRecipeTest, TheDefaultVerifyInfoIsExactlyTheStoredIds) {
  // Comparing the whole text fixes the order of the ids and the absence of spaces. The second body
  // differs only in having the channel as well.
  EXPECT_EQ(SerParaAppend::CustomDefaulVeryInfo(), R"({"verifyinfo":{"UserID":"u-1","TokenID":"token-12345678"}})");
  EXPECT_EQ(SerParaAppend::GetSubsHistroy(),
            R"({"verifyinfo":{"UserID":"u-1","TokenID":"token-12345678","channel":"huawei"}})");
}

// Each pre-answer has an id of its own; the engine resends the body it made, id and all.
TEST_F(BodyRecipeTest, EveryPreAnswerCarriesARequestIdOfItsOwn) {
  auto idOf = [] {
    auto body = ZarnGame::JsonText::Parse(SerParaAppend::GetPreAnswerData(PreAnswer(), false));
    // A body that does not parse, or an id that is absent or not text, gives an empty string,
    // which the length checks below then report without an exception.
    return body && (*body)["request_id"].is_string() ? (*body)["request_id"].get<std::string>() : std::string();
  };
  const std::string first = idOf(), second = idOf();
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(second.size(), 16u);
  EXPECT_NE(first, second);
}

TEST_F(BodyRecipeTest, TheTokenLimitEndsThePreAnswerBodyOnlyWhenAsked) {
  // The closing brace in the expected ending shows that token_limit is the last member and not
  // merely present.
  EXPECT_THAT(SerParaAppend::GetPreAnswerData(PreAnswer(), true), ::testing::EndsWith(R"("token_limit":"300"})"));
  EXPECT_THAT(SerParaAppend::GetPreAnswerData(PreAnswer(), false), ::testing::Not(::testing::HasSubstr("token_limit")));
}

TEST_F(BodyRecipeTest, ANicknameWithAQuoteAndChineseStaysOneEscapedMember) {
  ServerParaSources::Current().nickname = [] { return "小\"明"; };
  const std::string text = SerParaAppend::GetWXLogin();
  EXPECT_THAT(text, ::testing::HasSubstr(R"("nickname":"\u5C0F\"\u660E")"));
  // unsigned char matters: where char is signed, bytes of raw UTF-8 would be negative and pass the
  // comparison.
  for (unsigned char ch : text) EXPECT_LT(ch, 0x7F);
  auto body = ZarnGame::JsonText::Parse(text);
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["nickname"], "小\"明");
  EXPECT_EQ((*body)["headurl"], "http://img/h.png");  // the member after it is intact
}

TEST_F(BodyRecipeTest, ABodyThatIsNotJsonFailsWithTheTextAndNothingIsSent) {
  try {
    // The question goes into the body as JSON and not as a quoted string, so a broken question
    // makes the whole body invalid.
    SerParaAppend::AskQuestion("[not json", "cu", "chat-1", "k");
    // Reached only when nothing was thrown. An exception of another type is not caught here and
    // fails the test too.
    FAIL() << "no failure";
  } catch (const JsonFormatError& e) {
    // The message is a fixed text followed by the rejected body, whose opening brace is the last
    // character checked.
    EXPECT_THAT(e.what(), StartsWith("处理异常，字符串不符合JSON格式 *** {"));
  }
}

TEST_F(BodyRecipeTest, StoredValuesStandInForSourcesNotInstalled) {
  // Drops the callbacks installed by SetUp, so the values below can only come from what
  // DataManager stores.
  ServerParaSources::Reset();
  ZarnGame::DataManager::Inst()->SaveStringValue("nickName", "存的名字");
  ZarnGame::DataManager::Inst()->SaveStringValue("wxHeadImgurl", "http://img/stored.png");
  auto body = ZarnGame::JsonText::Parse(SerParaAppend::GetWXLogin());
  ASSERT_TRUE(body);
  EXPECT_EQ((*body)["nickname"], "存的名字");
  EXPECT_EQ((*body)["headurl"], "http://img/stored.png");
  // With neither a source nor a stored value, the member stays in the body as empty text. A
  // missing member would read as null and not equal "".
  EXPECT_EQ((*body)["op_ver"], "");
  auto subscribe = ZarnGame::JsonText::Parse(SerParaAppend::QuerySubscribe());
  // Both values were stored by SetUp; they never had a callback in this fixture.
  EXPECT_EQ((*subscribe)["subscribe_id"], "plan-3");
  EXPECT_EQ((*subscribe)["out_trade_no"], "order-77");
}

TEST_F(BodyRecipeTest, TheBuilderChainsAndWrapsAsDescribed) {
  ServerPara p;
  p.AddSession().AddString();
  // ToString returns the collected text unfinished: AddSession leaves its member with a comma
  // behind it, and AddString without a text adds one more.
  EXPECT_EQ(p.ToString(), R"("session":"zzz",,)");
  ServerPara q;
  q.AddSession().AddClient_os();
  // The two flags ask for the outer opening and closing brace. With true and false the text opens
  // with "{", and its single closing brace belongs to verifyinfo. The comma after the last member
  // is dropped.
  EXPECT_EQ(q.StringWithVerifyInfo(true, false), R"({"verifyinfo":{"session":"zzz","client_os":"1"})");
  // Wrapping changes the builder and not just the returned text, so a later ToString gives the
  // wrapped form.
  EXPECT_EQ(q.ToString(), R"({"verifyinfo":{"session":"zzz","client_os":"1"})");
  ServerPara empty;
  // An empty builder gives an empty object, and with both flags false there are no outer braces.
  EXPECT_EQ(empty.StringWithVerifyInfo(false, false), R"("verifyinfo":{})");
  // The verify info takes in what was there before it, so it is always the first member.
  ServerPara r;
  // AddDefaultVerifyInfo closes over the session added before it and puts the ids after it, while
  // client_os, added later, stays outside. String(true, true) then sets both outer braces and
  // drops the last comma.
  EXPECT_EQ(r.AddSession().AddDefaultVerifyInfo().AddClient_os().String(true, true),
            R"({"verifyinfo":{"session":"zzz","UserID":"u-1","TokenID":"token-12345678","channel":"huawei"},)"
            R"("client_os":"1"})");
}

TEST_F(BodyRecipeTest, TheRequestKeyFollowsTheStoredUserId) {
  EXPECT_EQ(SerParaAppend::CreateRKey(), ZarnGame::Encryption::Envelope::RequestKey("u-1"));
  const std::string sealed = SerParaAppend::SerParaEncrypt(R"({"a":1})");
  // Sealing also leaves the key in Global::HttpDESKEY, from where the next line takes it to open
  // the text again.
  EXPECT_EQ(Global::HttpDESKEY, ZarnGame::Encryption::Envelope::RequestKey("u-1"));
  EXPECT_EQ(ZarnGame::Encryption::Envelope::OpenBody(sealed, Global::HttpDESKEY), R"({"a":1})");
  SignIn("", "");
  // The key is worked out from the id stored at the moment of the call, so emptying the id changes
  // it at once. d41d8cd9 is the first eight digits of the MD5 of empty text.
  EXPECT_EQ(SerParaAppend::CreateRKey(), "d41d8cd9");
}

}  // namespace
}  // namespace zarn_test
