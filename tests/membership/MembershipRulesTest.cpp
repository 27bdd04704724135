// The membership layer's text rules: plan prices, how long ago a subscription was, what a
// share carries for members and others, where the QR page names its image, and which
// WeChat and bind answers a sign-in goes on with.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "chat/CheckChatMgr.h"
#include "membership/UserSubsView.h"
#include "membership/WXLogin.h"
#include "net/UserData.h"

namespace {

using ZarnGame::UI::AllSubsUserInfo;
using ZarnGame::UI::SubsItem;

// Feeds tables of inputs to static functions of the membership classes and compares the text or
// verdict they return. Unusable input leads to a fallback and not to an exception: a price of
// zero, an empty address, an Unusable answer. The share test is the one that changes shared state,
// the landing page and the user type, and it puts the user type back to 0.
TEST(MembershipRules, PricesAreHundredthsInTheirShortestForm) {
  struct Case {
    nlohmann::json value;
    const char* shown;
  } cases[] = {
      {9900, "￥99"},   {1990, "￥19.9"},  {990, "￥9.9"},  {10000, "￥100"}, {1, "￥0.01"},
      {"5800", "￥58"},  // a number sent as text
      {nullptr, "￥0"},   // absent
      {"abc", "￥0"},     // unreadable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(SubsItem::Price(c.value), c.shown);
  }
}

// Units are cut off, not rounded: 90 minutes show as 1 hour, and 86399 seconds, one short of a
// day, as 23 hours.
TEST(MembershipRules, TickerTellsTheLargestWholeUnitAgo) {
  const int64_t now = 1'700'000'000;
  struct Case {
    int64_t secondsAgo;
    const char* shown;
  } cases[] = {
      {0, "刚刚"},       {30, "30秒前"},  {59, "59秒前"},   {60, "1分钟前"},
      {90 * 60, "1小时前"}, {86399, "23小时前"}, {86400 * 3 + 5, "3天前"},
      {-120, "2分钟前"},  // a stamp ahead of the clock counts by its distance
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secondsAgo);
    EXPECT_EQ(AllSubsUserInfo::Ago(now - c.secondsAgo, now), c.shown);
  }
}

TEST(MembershipRules, NonMembersShareWithTheLandingPageMembersShareTheBareText) {
  GlobalRecords::gameConfig.land_page_url = "http://land.example/page";
  CheckChatMgr::user_type = 0;
  EXPECT_EQ(WXLogin::ShareTextFor("答案"),
            "答案该信息由智能助手智能生成，下载app体验精彩AI互动，下载链接:http://land.example/page");
  CheckChatMgr::user_type = 1;
  EXPECT_EQ(WXLogin::ShareTextFor("答案"), "答案");
  CheckChatMgr::user_type = 0;
}

// The twelve characters are <img src=" (10) and the two slashes, so the address comes without a
// scheme and runs to the next quote. With no closing quote it is empty. The last case has only 9
// characters, fewer than are to be skipped.
TEST(MembershipRules, QrImageAddressStartsTwelveCharactersIntoTheImgTag) {
  struct Case {
    const char* html;
    const char* address;
  } cases[] = {
      {R"(<p><img src="//h:1/api/qrcode/img?text=x" alt="q"></p>)", "h:1/api/qrcode/img?text=x"},
      {"<p>no image</p>", ""},
      {R"(<img src="//unterminated)", ""},
      {"<img src=", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(WXLogin::QrImageAddress(c.html), c.address);
  }
}

TEST(MembershipRules, WeChatAnswersOfWrongTypesAreNotUsed) {
  using A = WXLogin::Answer;
  struct Case {
    const char* body;
    // Both readers get the same body but need different fields: a list as headimgurl spoils the
    // profile and leaves the token usable. An errcode counts as Refused, which is kept apart from
    // Unusable.
    A token, profile;
  } cases[] = {
      {R"({"access_token":"t","refresh_token":"r","openid":"o","scope":"s","unionid":"u",
          "nickname":"微信用户5993","sex":0,"headimgurl":"http://h/1.png","privilege":[]})",
       A::Ok, A::Ok},
      {R"({"access_token":["t"],"openid":["o"],"nickname":["微信用户5993"],"sex":{"value":0}})", A::Unusable,
       A::Unusable},
      {R"({"access_token":"t","openid":"o","nickname":"n","headimgurl":["http://h/1.png"]})", A::Ok, A::Unusable},
      {R"({"errcode":40163,"errmsg":"code been used"})", A::Refused, A::Refused},
      {"{}", A::Unusable, A::Unusable},
      {"not json", A::Unusable, A::Unusable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // New records for each case, so no value can remain from the one before.
    WXLoginInfo info;
    UserInfo user;
    EXPECT_EQ(WXLogin::ReadLoginInfo(c.body, info), c.token);
    EXPECT_EQ(WXLogin::ReadUserInfo(c.body, user), c.profile);
  }
  UserInfo user;
  ASSERT_EQ(WXLogin::ReadUserInfo(cases[0].body, user), A::Ok);
  EXPECT_EQ(user.nickname, "微信用户5993");
}

// A bind needs userid, tokenid and a bind_weixin of 1 together; each false case breaks at least
// one of these, and a null record counts as not bound.
TEST(MembershipRules, OnlyARecordWithTheBindingIsABind) {
  auto sheet = [](const char* json) { return ZarnGame::ReadRecord<UserInfoSheet>(nlohmann::json::parse(json)); };
  EXPECT_TRUE(WXLogin::IsBound(sheet(R"({"userid":"1","tokenid":"t","bind_weixin":1})").get()));
  EXPECT_FALSE(WXLogin::IsBound(sheet(R"({"userid":"1","tokenid":"t","bind_weixin":0})").get()));
  EXPECT_FALSE(WXLogin::IsBound(sheet(R"({"userid":"1","bind_weixin":1})").get()));
  EXPECT_FALSE(WXLogin::IsBound(sheet(R"({"userid":["1"],"tokenid":["t"],"bind_weixin":{"value":1}})").get()));
  EXPECT_FALSE(WXLogin::IsBound(nullptr));
}

}  // namespace
