// The daily allowance: free questions run out, rewarded videos add more, and both start
// afresh at local midnight on the sandbox clock.
#include <future>
#include <thread>
#include <vector>

#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

using std::chrono::seconds;

// Opens a new slot and answers it straight away, so each call is one whole question even when
// chatId repeats. Tests that look at the slot first, or answer it later, call PreAnswer and Ask
// themselves.
ApiReply AskOnce(Harness& h, const Account& a, const std::string& chatId) {
  const Slot slot = PreAnswer(h, a, chatId);
  return Ask(h, a, slot, Context({{"user", "为什么天空是蓝色的"}}));
}

TEST(SandboxAllowance, FreeQuestionsRunOutAndComeBackAtLocalMidnight) {
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 2}}}});
  // Ten minutes before local midnight, so the two questions below belong to 6 May.
  h.SetNow(LocalTime(2024, 5, 6, 23, 50, 0));
  const Account a = h.Register("device-allow");

  // The number is what is left after this answer: 2 - 1 = 1, and 0 after the next.
  EXPECT_EQ(AskOnce(h, a, "Qa0001").Data()["subscribe_daily_num"], 1);
  EXPECT_EQ(AskOnce(h, a, "Qa0001").Data()["subscribe_daily_num"], 0);

  // Used up: the slot comes blocked with the offer, and the answer call is refused.
  const Slot blocked = PreAnswer(h, a, "Qa0001");
  // This has to stop the test on failure: blocked is const, and the const operator[] of
  // nlohmann::json is undefined for a missing key.
  ASSERT_TRUE(blocked.data.contains("popUpContent"));
  EXPECT_EQ(blocked.data["popUpContent"]["buttonList"][0]["type"], "reward");
  EXPECT_EQ(Ask(h, a, blocked, Context({{"user", "再问一个"}})).Code(), 2001);

  // The last second of the old day. A reset that came early, for example by the clock of another
  // time zone, would already show 2 here.
  h.SetNow(LocalTime(2024, 5, 6, 23, 59, 59));
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Data()["subscribe_daily_num"], 0);

  // The same account with the same token gets its questions back. Nothing is registered again; the
  // passing of midnight is enough.
  h.SetNow(LocalTime(2024, 5, 7, 0, 0, 1));
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 2);
  EXPECT_EQ(login.Data()["DailyQaCount"], 0);
  // The count starts from 0 on the new day, so one answer makes 1 and not 3, and leaves 2 - 1 = 1.
  const ApiReply next = AskOnce(h, a, "Qa0002");
  EXPECT_EQ(next.Data()["subscribe_daily_num"], 1);
  EXPECT_EQ(next.Data()["DailyQaCount"], 1);
}

TEST(SandboxAllowance, RewardedVideosGrantQuestionsUntilTheDailyLimit) {
  // With no free questions, whatever number shows up later comes from videos: at most 2 videos of
  // 3 questions each.
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 0}, {"reward_videos", 2}, {"questions_per_video", 3}}}});
  const std::string sign = ZarnGame::Settings::Text("/ad_sign");
  const Account a = h.Register("device-reward");

  const Play first = StartPlay(h, a);
  ASSERT_EQ(first.code, 0);
  ASSERT_EQ(first.skey.size(), 32u);
  // Both reports carry the play key that 5YH handed out. QW1 is the one a claim depends on; after
  // BGQ alone the claim is refused with 3005.
  for (const char* path : {"BGQ", "QW1"}) {
    const ApiReply r = h.Call(path, {{"verifyinfo", Harness::VerifyInfo(a)}, {"key", "ad-key"}, {"ADSource", "pangle"},
                                     {"VideoID", "v1"}, {"mEcpm", "12"}, {"mReqBiddingType", "1"}, {"skey", first.skey}},
                              a);
    EXPECT_EQ(r.Code(), 0) << path;
  }
  // The first character changes whatever it was ('f' becomes 'e', others become 'f'), so the sign
  // keeps its length but is surely different.
  std::string wrongSign = sign;
  wrongSign[0] = wrongSign[0] == 'f' ? 'e' : 'f';
  EXPECT_EQ(Claim(h, a, first.skey, wrongSign).Code(), 3004);
  // The same play is granted right after the refusal above, so a wrong sign must not use the play
  // up.
  const ApiReply granted = Claim(h, a, first.skey, sign);
  ASSERT_EQ(granted.Code(), 0) << granted.Msg();
  EXPECT_EQ(granted.Data()["Ae"], 3);
  // One video on top of no free questions gives 0 + 3 = 3, and 2 - 1 = 1 video is left for the
  // day.
  EXPECT_EQ(granted.Data()["subscribe_daily_num"], 3);
  EXPECT_EQ(granted.Data()["reward_daily_remain"], 1);
  EXPECT_EQ(granted.Data()["DailyVideoCount"], 1);
  EXPECT_EQ(Claim(h, a, first.skey, sign).Code(), 3003);  // once per play
  // No reply carries this number, so it is read from the store inside the server. Five calls have
  // sent this key since the play started, and three events are expected: not every call leaves
  // one.
  h.InServer([&](sandbox::SandboxCore& core) { EXPECT_EQ(core.store().CountRewardEvents(first.skey), 3); });

  // Another user cannot claim this user's play.
  const Account b = h.Register("device-reward-b");
  const Play second = StartPlay(h, a);
  // BGQ is left out here on purpose: the claim by the owner below is still granted.
  ASSERT_EQ(h.Call("QW1", {{"verifyinfo", Harness::VerifyInfo(a)}, {"key", "ad-key"}, {"skey", second.skey}}, a).Code(), 0);
  // The sign is right and the reward is reported, so only the owner is wrong. The code is the same
  // as for a key that was never registered, and the play stays open for its owner.
  EXPECT_EQ(Claim(h, b, second.skey, sign).Code(), 3002);
  EXPECT_EQ(Claim(h, a, second.skey, sign).Data()["reward_daily_remain"], 0);
  // The daily limit already applies at the start of a play, before any video is shown or claimed.
  EXPECT_EQ(StartPlay(h, a).code, 3001);

  // Exactly midnight, the first moment that belongs to the new day.
  h.SetNow(LocalTime(2024, 5, 7, 0, 0, 0));
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["reward_daily_remain"], 2);
  // The 2 * 3 = 6 questions granted yesterday were not asked and do not carry over; the number
  // falls back to free_questions, which is 0.
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 0);
  EXPECT_EQ(StartPlay(h, a).code, 0);
}

// A claim counts only for a registered play of this user whose reward the app reported,
// and only once; every other claim is refused and grants nothing (here a claim does not
// wait for the reward event).
TEST(SandboxAllowance, OnlyARegisteredPlayWithItsRewardEventIsGrantedOnce) {
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 0}, {"reward_videos", 3}, {"questions_per_video", 2}}},
                           {"ads", {{"verify_wait_ms", 0}}}});
  const std::string sign = ZarnGame::Settings::Text("/ad_sign");
  const Account a = h.Register("device-unearned");
  auto step = [&](const char* path, const std::string& skey) {
    return h.Call(path, {{"verifyinfo", Harness::VerifyInfo(a)}, {"key", "ad-key"}, {"skey", skey}}, a).Code();
  };
  const Play play = StartPlay(h, a);
  ASSERT_EQ(play.code, 0);
  struct Case {
    const char* why;
    std::string skey;
    int code;
  } refused[] = {
      {"closed before the reward event", play.skey, 3005},
      {"never registered", std::string(32, 'a'), 3002},
      {"an empty play key", "", 3002},
  };
  for (const Case& c : refused) EXPECT_EQ(Claim(h, a, c.skey, sign).Code(), c.code) << c.why;
  ASSERT_EQ(step("BGQ", play.skey), 0);  // a click alone earns nothing
  EXPECT_EQ(Claim(h, a, play.skey, sign).Code(), 3005);
  ASSERT_EQ(step("QW1", play.skey), 0);
  const ApiReply granted = Claim(h, a, play.skey, sign);
  ASSERT_EQ(granted.Code(), 0) << granted.Msg();
  EXPECT_EQ(granted.Data()["subscribe_daily_num"], 2);
  EXPECT_EQ(Claim(h, a, play.skey, sign).Code(), 3003);
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 2);
  EXPECT_EQ(login.Data()["reward_daily_remain"], 2);
}

// A claim that overtakes its play's reward event waits for it within the bound: checks
// waiting together are granted once; with no event by the bound the claim is refused.
TEST(SandboxAllowance, AClaimWaitsForItsRewardEventWithinTheBound) {
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 0}, {"reward_videos", 3}, {"questions_per_video", 2}}},
                           {"ads", {{"verify_wait_ms", 5000}}}});
  const std::string sign = ZarnGame::Settings::Text("/ad_sign");
  const Account a = h.Register("device-wait");
  const Play play = StartPlay(h, a);
  ASSERT_EQ(play.code, 0);
  auto first = std::async(std::launch::async, [&] { return Claim(h, a, play.skey, sign); });
  auto second = std::async(std::launch::async, [&] { return Claim(h, a, play.skey, sign); });
  ASSERT_TRUE(h.WaitForTimers(2));
  h.Advance(std::chrono::milliseconds(500));
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  ASSERT_EQ(h.Call("QW1", {{"verifyinfo", Harness::VerifyInfo(a)}, {"key", "ad-key"}, {"skey", play.skey}}, a).Code(), 0);
  const ApiReply one = first.get(), two = second.get();
  EXPECT_EQ(one.Code() + two.Code(), 3003) << one.Msg() << " / " << two.Msg();
  EXPECT_EQ((one.Code() == 0 ? one : two).Data()["Ae"], 2);
  h.InServer([&](sandbox::SandboxCore& core) { EXPECT_EQ(core.store().CountRewardEvents(play.skey), 2); });

  const Play unwatched = StartPlay(h, a);
  auto late = std::async(std::launch::async, [&] { return Claim(h, a, unwatched.skey, sign); });
  ASSERT_TRUE(h.WaitForTimers(3));
  h.Advance(std::chrono::milliseconds(5000));
  EXPECT_EQ(late.get().Code(), 3005);
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 2);
  EXPECT_EQ(login.Data()["reward_daily_remain"], 2);
}

TEST(SandboxAllowance, MembersAskWithoutLimit) {
  // Without free questions, only the membership can let the question below through.
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 0}}}, {"membership", {{"user_type", 1}, {"days", 30}}}});
  const Account a = h.Register("device-member");
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["user_type"], 1);
  // 30 days counted from 6 May: 25 days reach 31 May, and 5 more reach 5 June.
  EXPECT_EQ(login.Data()["subscribe_end_day"], "2024-06-05");
  // -1 stands for "no limit" and is not a number of questions left.
  EXPECT_EQ(AskOnce(h, a, "Mb0001").Data()["subscribe_daily_num"], -1);
  // The day after the end day the membership is over.
  h.SetNow(LocalTime(2024, 6, 6, 9, 0, 0));
  const ApiReply later = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(later.Data()["user_type"], 0);
  // Once the membership is over, the ordinary allowance applies again, which is 0 here and no
  // longer -1.
  EXPECT_EQ(later.Data()["subscribe_daily_num"], 0);
}

// Answers of one user on many connections at once (they land on different listener
// threads): the last free questions go to exactly as many answers as there are.
TEST(SandboxAllowance, AnswersAtOnceNeverGetMoreThanTheFreeQuestionsLeft) {
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 3}}}});
  const Account a = h.Register("device-race");
  constexpr int kAnswers = 10;
  std::vector<Slot> opened;
  // The slots are opened one after another while all 3 questions are still there, so none of them
  // comes blocked and the threads compete in the answer call alone.
  for (int i = 0; i < kAnswers; ++i) opened.push_back(PreAnswer(h, a, "Race" + std::to_string(i)));
  // Sized in advance so that each thread writes its own element: no lock is needed, and the vector
  // never moves while threads hold references into it.
  std::vector<ApiReply> replies(kAnswers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kAnswers; ++i) {
    // i is copied because the loop goes on changing it. The rest may be captured by reference,
    // since the threads are joined before any of it goes away.
    threads.emplace_back([&, i] { replies[i] = Ask(h, a, opened[i], Context({{"user", "为什么天空是蓝色的"}})); });
  }
  for (auto& t : threads) t.join();
  int answered = 0, refused = 0;
  // A reply with any other code falls into neither count, and then the two sums below cannot both
  // hold.
  for (const auto& r : replies) {
    if (r.Code() == 0) ++answered;
    if (r.Code() == 2001) ++refused;
  }
  EXPECT_EQ(answered, 3);
  EXPECT_EQ(refused, kAnswers - 3);
  // The server's own books must agree with the replies: 3 counted, and 3 - 3 = 0 left, not a
  // negative number.
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["DailyQaCount"], 3);
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 0);
}

}  // namespace
}  // namespace sandbox_test
