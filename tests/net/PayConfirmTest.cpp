// A paid order asked about until the server confirms it, on the virtual clock: the waits
// grow and the asks are bounded, each ask goes out once, the outcome is told and ends the
// asking, and asking again cuts a wait short without a second question on the way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NetFixture.h"
#include "app/Global.h"
#include "net/PayConfirm.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace zarn_test {
namespace {

class PayConfirmTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    GlobalRecords::userData.sUserData = std::make_shared<UserInfoSheet>();
    RequestWeb::AddSubsStatusCallBack([this] { ++statusRuns; });
  }
  // The server's answers to the query, in turn (the last one repeats); "500" is HTTP 500.
  void Answers(std::vector<std::string> states) {
    server->SetHandler([this, states](const ReceivedRequest& r) {
      const std::string& state = states[std::min(asked++, states.size() - 1)];
      if (state == "500") return Reply::Text("", 500);
      const bool paid = state == "paid";
      return Answer(r, {{"code", 0},
                        {"data",
                         {{"userid", "u-1"},
                          {"user_type", paid ? 1 : 0},
                          {"subscribe_end_day", paid ? "2027-02-01" : ""},
                          {"subscribe_status", paid ? 1 : 0},
                          {"subscribe_daily_num", paid ? -1 : 0},
                          {"order_status", state}}}});
    });
  }
  // When each query went out, from the payment on.
  std::vector<double> Asks(double from) const {
    std::vector<double> at;
    for (const auto& s : client->sent)
      if (s.request.url.ends_with("/OIU") && s.at >= from) at.push_back(s.at - from);
    return at;
  }
  // Whether the asks went out after these waits, each counted from the end of the ask
  // before (an answer takes a frame or two on the loopback).
  static bool AfterWaits(const std::vector<double>& at, const std::vector<double>& waits) {
    if (at.size() != waits.size()) return false;
    for (size_t i = 0; i < at.size(); ++i) {
      const double gap = at[i] - (i ? at[i - 1] : 0);
      if (gap < waits[i] - 0.02 || gap > waits[i] + 0.1) return false;
    }
    return true;
  }
  PayConfirm& confirm() { return *PayConfirm::Inst(); }

  size_t asked = 0;
  int statusRuns = 0;
};

TEST_F(PayConfirmTest, TheWaitsDoubleUpToHalfAMinute) {
  std::vector<double> waits;
  for (int ask = 0; ask < PayConfirm::kMaxAsks; ++ask) waits.push_back(PayConfirm::WaitBefore(ask));
  EXPECT_THAT(waits, ElementsAre(1, 2, 4, 8, 16, 30, 30, 30));
}

TEST_F(PayConfirmTest, AnOrderTheServerHasNotHeardOfYetIsAskedAboutUntilItIsPaid) {
  Answers({"open", "open", "open", "paid"});
  const double paidAt = Now();
  confirm().Start();
  EXPECT_TRUE(Global::isA);
  EXPECT_TRUE(confirm().Asking());
  ASSERT_TRUE(RunUntil([&] { return !confirm().Asking(); }, 60));
  EXPECT_TRUE(AfterWaits(Asks(paidAt), {1, 2, 4, 8})) << ::testing::PrintToString(Asks(paidAt));
  EXPECT_FALSE(Global::isA);
  EXPECT_THAT(tips, ElementsAre("开通成功，会员时间:2027-02-01"));
  ASSERT_EQ(memberships.size(), 1u) << "only the confirming answer sets the membership";
  EXPECT_EQ(memberships[0].userType, 1);
  EXPECT_EQ(memberships[0].dailyNum, -1);
  EXPECT_EQ(GlobalRecords::userData.sUserData->subscribe_end_day, "2027-02-01");
  EXPECT_GE(statusRuns, 2) << "the screens hear of the start and of the outcome";
  RunFor(60);
  EXPECT_EQ(asked, 4u) << "the outcome ends the asking";
}

TEST_F(PayConfirmTest, FailedAsksAreSentOnceEachAndTheRoundIsBounded) {
  Answers({"500"});
  const double paidAt = Now();
  confirm().Start();
  ASSERT_TRUE(RunUntil([&] { return !confirm().Asking(); }, 200));
  EXPECT_TRUE(AfterWaits(Asks(paidAt), {1, 2, 4, 8, 16, 30, 30, 30})) << ::testing::PrintToString(Asks(paidAt));
  EXPECT_THAT(popUps, IsEmpty()) << "no network pop-up while the app keeps asking";
  EXPECT_TRUE(Global::isA) << "still paid and unconfirmed";
  EXPECT_THAT(tips, ElementsAre(PayConfirm::kStalledTip));
  RunFor(120);
  EXPECT_EQ(asked, 8u);

  // Asked again (a tap, a question): a new round that asks at once and then confirms.
  Answers({"paid"});
  asked = 0;
  const double againAt = Now();
  confirm().AskAgain();
  EXPECT_TRUE(confirm().Asking());
  ASSERT_TRUE(RunUntil([&] { return !Global::isA; }, 5));
  ASSERT_EQ(Asks(againAt).size(), 1u);
  EXPECT_LT(Asks(againAt)[0], 0.05) << "at once";
  EXPECT_EQ(tips.back(), "开通成功，会员时间:2027-02-01");
}

TEST_F(PayConfirmTest, AskingAgainCutsTheWaitShortWithOneQuestionAtATime) {
  Answers({"open", "open", "paid"});
  const double paidAt = Now();
  confirm().Start();
  RunFor(1.5);
  EXPECT_EQ(asked, 1u);
  confirm().AskAgain();
  confirm().AskAgain();
  RunFor(0.5);
  EXPECT_EQ(asked, 2u) << "two calls in one frame make one ask";
  ASSERT_TRUE(RunUntil([&] { return !Global::isA; }, 10));
  // The second ask when asked for, the third after the back-off's next wait (4 s).
  EXPECT_TRUE(AfterWaits(Asks(paidAt), {1, 0.5, 4})) << ::testing::PrintToString(Asks(paidAt));
}

TEST_F(PayConfirmTest, AClosedOrderIsTheFailureAndNothingIsPendingAfterIt) {
  Answers({"closed"});
  confirm().Start();
  ASSERT_TRUE(RunUntil([&] { return !confirm().Asking(); }, 10));
  EXPECT_FALSE(Global::isA);
  EXPECT_THAT(tips, ElementsAre(PayConfirm::kFailedTip));
  EXPECT_EQ(asked, 1u);
  confirm().AskAgain();
  RunFor(5);
  EXPECT_EQ(asked, 1u) << "nothing pending, nothing asked";
}

}  // namespace
}  // namespace zarn_test
