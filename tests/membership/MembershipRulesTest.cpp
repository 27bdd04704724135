// The membership layer's text rules: plan prices, how long ago a subscription was, what a
// share carries for members and others, and where the QR page names its image.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "chat/CheckChatMgr.h"
#include "membership/UserSubsView.h"
#include "membership/WXLogin.h"
#include "net/UserData.h"

namespace {

using ZarnGame::UI::AllSubsUserInfo;
using ZarnGame::UI::SubsItem;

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

}  // namespace
