// The demo flow through real HTTP: register, sign in, configuration, pre-answer, answer,
// and "继续" continuing a cut answer until it is complete.
#include "server/Answerer.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

// One account walks through every step, because later checks lean on earlier ones. The chat budget
// is lowered to 120 so that the answer to the long question does not fit in one piece.
TEST(SandboxFlow, RegisterLoginConfigureAskAndContinue) {
  Harness h(nlohmann::json{{"answer", {{"chat_budget", 120}}}});

  const Account a = h.Register("device-flow");
  ASSERT_EQ(a.userid.size(), 8u);
  ASSERT_EQ(a.token.size(), 32u);

  const ApiReply login = h.Call("DSA",
                                {{"verifyinfo", Harness::VerifyInfo(a)}, {"channel", "zarn_test"}, {"oaid", "o"},
                                 {"device", "desktop"}, {"device_model", "pc"}},
                                a);
  ASSERT_EQ(login.Code(), 0) << login.Msg();
  // Signing in must hand back the identity that Register gave, not a new account.
  EXPECT_EQ(login.Data()["userid"], a.userid);
  EXPECT_EQ(login.Data()["tokenid"], a.token);
  // Five is the count before any question; after the first answer below it must read 4.
  EXPECT_EQ(login.Data()["subscribe_daily_num"], 5);
  EXPECT_EQ(login.Data()["reward_daily_remain"], 3);
  EXPECT_EQ(login.Data()["user_type"], 0);

  const ApiReply config = h.Call("vxd", {{"verifyinfo", Harness::VerifyInfo(a)}, {"time", "1"}, {"app_version", "1.0.3"}}, a);
  ASSERT_EQ(config.Code(), 0) << config.Msg();
  const auto& presets = config.Data()["cPreQuestionConfig"];
  int cards = 0, experts = 0;
  for (const auto& p : presets) {
    (p["qa_postion"] == "chat" ? cards : experts) += 1;
    EXPECT_FALSE(p["answer"].get<std::string>().empty());
    EXPECT_FALSE(p["question"].get<std::string>().empty());
  }
  EXPECT_GE(cards, 4);
  EXPECT_EQ(experts, 3);
  ASSERT_EQ(config.Data()["cCreaterConfig"].size(), 6u);
  for (const auto& t : config.Data()["cCreaterConfig"]) {
    EXPECT_GT(t["token_limit"].get<int>(), 10);
    EXPECT_FALSE(t["example_title"].get<std::string>().empty());
  }
  // Icons are absolute addresses on the sandbox and come back as PNG.
  const std::string icon = presets[0]["icon"];
  // Asserted, because the substr below is only meaningful when the address starts with the
  // sandbox's own.
  ASSERT_EQ(icon.rfind(h.url(), 0), 0u) << icon;
  const RawResponse png = HttpCall(h.port(), "GET", "/" + icon.substr(h.url().size()));
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.headers.at("content-type"), "image/png");
  // These are the eight signature bytes that open every PNG, so a right content type over a wrong
  // body still fails.
  EXPECT_EQ(png.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  // A long answer is cut at the budget; "继续" hands out the rest, piece by piece.
  const std::string question = "详细介绍一下怎么学好英语";
  Slot slot = PreAnswer(h, a, "Ab12Cd");
  ASSERT_FALSE(slot.skey.empty());
  ASSERT_FALSE(slot.chatUser.empty());
  ApiReply first = Ask(h, a, slot, Context({{"user", question}}));
  ASSERT_EQ(first.Code(), 0) << first.Msg();
  EXPECT_EQ(first.Data()["success"], 1);
  // "length" marks an answer that was cut and "stop" one that is complete; the loop below runs on
  // this value.
  EXPECT_EQ(first.Data()["reason"], "length");
  EXPECT_EQ(first.Data()["DailyQaCount"], 1);
  EXPECT_EQ(first.Data()["subscribe_daily_num"], 4);
  std::string shown = Shown(first.Data()["answer"]);
  EXPECT_NE(shown.find("学好英语"), std::string::npos) << shown;
  EXPECT_LE(sandbox::Answerer::CountWords(shown), 120);

  std::string whole = shown;
  std::string reason = "length";
  std::string lastQuestion = question;
  // The bound keeps a server that never finishes from hanging the test: after six more pieces
  // reason is still "length" and the check for "stop" fails.
  for (int round = 0; round < 6 && reason == "length"; ++round) {
    // A slot answers once, so each continuation needs a new one.
    slot = PreAnswer(h, a, "Ab12Cd");
    // The context holds only the last exchange. From the second round on it reads "继续", the latest
    // piece, "继续", so the original question is gone and the server must still find where it
    // stopped.
    const ApiReply next = Ask(h, a, slot, Context({{"user", lastQuestion}, {"assistant", shown}, {"user", "继续"}}));
    ASSERT_EQ(next.Code(), 0) << next.Msg();
    shown = Shown(next.Data()["answer"]);
    ASSERT_FALSE(shown.empty());
    whole += shown;
    reason = next.Data()["reason"];
    lastQuestion = "继续";
  }
  EXPECT_EQ(reason, "stop");
  // The joined pieces must equal the uncut plan exactly, which catches a gap, a repeat or a
  // changed character at any cut.
  EXPECT_EQ(whole, sandbox::Answerer::PlanChat(question, ""));
}

TEST(SandboxFlow, CreationAnswerKeepsToTheWordCount) {
  Harness h;
  const Account a = h.Register("device-create");
  struct Case {
    int limit;
    const char* reason;
  } cases[] = {
      {300, "stop"},  // room for the whole structure
      {120, "stop"},
      {10, "length"},  // the template does not fit: cut at the count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    // The limit is appended to the name, as in Cr8Tz300, so each case asks under its own.
    const Slot slot = PreAnswer(h, a, "Cr8Tz" + std::to_string(c.limit), "content", "301", c.limit);
    const ApiReply r = Ask(h, a, slot, Context({{"user", "我的家乡的春天"}}));
    ASSERT_EQ(r.Code(), 0) << r.Msg();
    const std::string text = Shown(r.Data()["answer"]);
    EXPECT_EQ(r.Data()["reason"], c.reason);
    EXPECT_LE(sandbox::Answerer::CountWords(text), c.limit);
    // The lower bound is two thirds in whole numbers: 200 for 300, 80 for 120 and 6 for 10. It
    // stops a nearly empty answer from passing the upper bound.
    EXPECT_GE(sandbox::Answerer::CountWords(text), c.limit * 2 / 3) << text;
    EXPECT_NE(text.find("家乡的春天"), std::string::npos) << text;
  }
}

TEST(SandboxFlow, ExpertAnswersInItsRole) {
  Harness h;
  const Account a = h.Register("device-expert");
  const Slot slot = PreAnswer(h, a, "Ex9Pq1", "pro", "202");
  const ApiReply r = Ask(h, a, slot, Context({{"user", "新手怎么开始健身？"}}));
  ASSERT_EQ(r.Code(), 0) << r.Msg();
  const std::string text = Shown(r.Data()["answer"]);
  // rfind with position 0 matches only at the very start, so the role has to open the answer.
  EXPECT_EQ(text.rfind("作为健身教练", 0), 0u) << text;
  // The question has "怎么" between "新手" and "开始健身"; finding the phrase without it shows that the
  // topic was reworked and not just echoed.
  EXPECT_NE(text.find("新手开始健身"), std::string::npos) << text;
}

// The order matters: the other user is refused first, and the owner's success afterwards shows
// that the refusal did not use up the slot.
TEST(SandboxFlow, SlotsAreSingleUseAndBelongToTheirUser) {
  Harness h;
  const Account a = h.Register("device-s1");
  const Account b = h.Register("device-s2");
  const Slot slot = PreAnswer(h, a, "Sl0t01");
  EXPECT_EQ(Ask(h, b, slot, Context({{"user", "你好"}})).Code(), 2002);  // another user's slot
  EXPECT_EQ(Ask(h, a, slot, Context({{"user", "你好"}})).Code(), 0);
  EXPECT_EQ(Ask(h, a, slot, Context({{"user", "你好"}})).Code(), 2003);  // used
  const Slot old = PreAnswer(h, a, "Sl0t02");
  // Moves the sandbox clock, so nothing really waits. The slot is fresh, as a used one would
  // answer 2003 and hide the expiry.
  h.Advance(std::chrono::seconds(601));
  EXPECT_EQ(Ask(h, a, old, Context({{"user", "你好"}})).Code(), 2004);  // expired
}

// The app sends a pre-answer again when its answer was lost; the request carries its own
// id. The same request (user, id, chat, position) within two minutes gets the slot it
// opened: one question, one slot. Without an id, or with another, each opens its own.
TEST(SandboxFlow, ARepeatedPreAnswerGetsTheSlotItOpened) {
  Harness h(nlohmann::json{{"allowance", {{"free_questions", 30}}}});
  const Account a = h.Register("device-repeat-slot");
  auto preAnswer = [&](const std::string& chatId, const std::string& requestId) {
    nlohmann::json body = {{"verifyinfo", Harness::VerifyInfo(a)}, {"role_id", ""}, {"chatId", chatId},
                           {"qa_postion", "chat"}, {"id", ""}};
    if (!requestId.empty()) body["request_id"] = requestId;
    const ApiReply r = h.Call("REQ", body, a);
    EXPECT_EQ(r.Code(), 0) << r.Msg();
    return Slot{r.Data().value("chatId", ""), r.Data().value("skey", ""), r.Data().value("chat_user", ""), r.Data()};
  };
  const Slot first = preAnswer("Rp0t01", "req-0000000000001");
  h.Advance(std::chrono::seconds(1));
  const Slot repeat = preAnswer("Rp0t01", "req-0000000000001");
  EXPECT_EQ(repeat.skey, first.skey);
  EXPECT_EQ(repeat.chatUser, first.chatUser);
  EXPECT_EQ(Ask(h, a, repeat, Context({{"user", "你好"}})).Code(), 0);

  struct Case {
    const char* what;
    std::chrono::seconds after;
    const char* chatId;
    const char* requestId;
  } cases[] = {
      {"another request", std::chrono::seconds(1), "Rp0t01", "req-0000000000002"},
      {"no request id", std::chrono::seconds(1), "Rp0t01", ""},
      {"the same id for another chat", std::chrono::seconds(1), "Rp0t02", "req-0000000000001"},
      {"the same request after the window", std::chrono::seconds(121), "Rp0t01", "req-0000000000001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.Advance(c.after);
    const Slot other = preAnswer(c.chatId, c.requestId);
    EXPECT_NE(other.skey, first.skey);
    EXPECT_EQ(Ask(h, a, other, Context({{"user", "你好"}})).Code(), 0) << "a slot of its own";
  }
}

}  // namespace
}  // namespace sandbox_test
