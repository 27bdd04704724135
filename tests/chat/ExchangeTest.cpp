// One question's road through the exchange against the sandbox on loopback, on the
// virtual clock: allowance, placeholder, moderation, pre-answer, answer with context,
// the answer written and saved, the counts, the typing speed, and every way an exchange
// can end early.
#include <gmock/gmock.h>

#include <algorithm>

#include "ChatFixture.h"
#include "account/ClientStoredServerData.h"
#include "app/DataManager.h"
#include "chat/AnswerTexts.h"
#include "app/Global.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/CheckChatMgr.h"
#include "net/PayConfirm.h"
#include "chat/QuestionAllData.h"
#include "net/RequestWeb.h"
#include "net/UserData.h"
#include "support/ExtendUtil.h"
#include "support/JsonText.h"
#include "support/StringExtends.h"

namespace chat_test {
namespace {

using ::testing::ElementsAre;
using ordered_json = nlohmann::ordered_json;

// These are matched as substrings of the request URL, by the counts and by the hold and rewrite
// lambdas alike, so a constant has to be specific enough not to occur in the URL of another call.
constexpr const char* kModeration = "audit/v2/syncText";
constexpr const char* kPreAnswer = "v1/REQ";
constexpr const char* kAnswer = "v1/VEQ";
constexpr const char* kFailKeyword = "v1/QAA";
constexpr const char* kPlans = "v1/bbc";
// TestClient::Hold takes infinity as "keep until ReleaseHeld()", so a reply held with this value
// does not land however far the virtual clock runs.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Index of the first request to a path, or -1.
int FirstIndexOf(const TestClient& c, const std::string& part) {
  // The log is in sending order, so comparing two indices tells which call went first.
  for (size_t i = 0; i < c.sent.size(); ++i)
    if (c.sent[i].request.url.find(part) != std::string::npos) return static_cast<int>(i);
  // With -1 for a missing call, a chain such as moderation >= 0, moderation < pre, pre < answer
  // also proves that all three were sent: an absent pre-answer gives -1 and fails the second
  // comparison.
  return -1;
}

// The tests drive an exchange in the same steps: Start brings up server and session, Ask spawns
// the question, RunToAnswer moves the virtual clock until there is an outcome. They then compare
// four records of what happened: the exchange's Result, the message store, the saved history and
// the client's request log.
class Exchange : public ChatFixture {
 protected:
  // The sandbox with this configuration patch, signed in, configuration fetched.
  void Start(const nlohmann::json& patch = {}) {
    // The order matters: the patch has to be in the server before the configuration is fetched,
    // and signing in needs a server to register with. Tests that patch the allowance rely on the
    // local counts already matching it when Start returns.
    StartSandbox(patch);
    SignIn();
    FetchConfig();
    // Drops the sign-in and configuration traffic, so that counts and indices in a test begin with
    // its own first question.
    client->sent.clear();
  }
  // The main chat's conversation: one id for all its questions.
  SerParaAppend::PreAnswerData MainIds() {
    // Made on first use and kept in the fixture, so a second Ask in the same test goes out under
    // the same conversation id. ProIds and ContentIds draw a new id on each call instead.
    if (mainChat.chatId.empty()) mainChat.chatId = ChatServerMsgMgr::NewChatID();
    return ChatServerMsgMgr(QuestionPostionEnum::chat).PreAnswerOf(mainChat);
  }
  static SerParaAppend::PreAnswerData ProIds() {
    return ChatServerMsgMgr(QuestionPostionEnum::pro).PreAnswerOf({ChatServerMsgMgr::NewChatID(), "2", "201"});
  }
  static SerParaAppend::PreAnswerData ContentIds() {
    // The 120 is the token limit: it reaches the pre-answer body as the text "120". PreAnswerOf
    // without this argument, as in MainIds, leaves token_limit out of the body.
    return ChatServerMsgMgr(QuestionPostionEnum::content).PreAnswerOf({ChatServerMsgMgr::NewChatID(), "1", "301"}, 120);
  }
  void Ask(ChatServerMsgMgr& exchange, const std::shared_ptr<ChatMsgDataMgr>& store, const std::string& question) {
    Ask(exchange, store, question, MainIds());
  }
  void Ask(ChatServerMsgMgr& exchange, const std::shared_ptr<ChatMsgDataMgr>& store, const std::string& question,
           SerParaAppend::PreAnswerData ids, std::function<void()> action = {}) {
    // Spawn runs the coroutine up to its first wait before it returns. That is why tests can look
    // at the store, the tips or a refusal straight after Ask, without moving the clock.
    platform::Spawn(exchange.Chat(question, std::move(ids), nullptr, store,
                                  [this](ZarnGame::HttpCallBackArgs*) { ++errorCalls; }, std::move(action)));
  }
  bool RunToAnswer(const ChatServerMsgMgr& exchange) {
    // 70 seconds lies beyond the 61-second watchdog, so an exchange whose answer is stuck still
    // gets an outcome here. True therefore means only "ended"; callers check the kind separately.
    return RunUntil([&] { return exchange.Result().has_value(); }, 70);
  }
  using Kind = ExchangeOutcome::Kind;
  static bool Ended(const ChatServerMsgMgr& exchange, Kind kind) {
    // False while there is no outcome yet, so it can serve as a RunUntil condition as well as a
    // check.
    return exchange.Result() && exchange.Result()->kind == kind;
  }
  static bool TimedOut(const ChatServerMsgMgr& exchange) { return Ended(exchange, Kind::TimedOut); }
  static bool Failed(const ChatServerMsgMgr& exchange) { return Ended(exchange, Kind::Failed); }
  static std::string FailureText(const ChatServerMsgMgr& exchange) {
    // An empty text stands both for "no outcome yet" and for an outcome that is not a failure, so
    // a comparison with "" says something only once the end of the exchange has been established.
    return exchange.Result() ? exchange.Result()->FailureText() : std::string();
  }
  // The context the answer call carried.
  ordered_json ContextSent(size_t index) const {
    const auto answers = client->SentTo(kAnswer);
    // The index counts answer calls since the log was last cleared. With too few of them the
    // result is JSON null, which equals no context array, so the comparison fails readably instead
    // of reading past the end.
    if (index >= answers.size()) return nullptr;
    return BodyOf(answers[index])["question"];
  }
  // Builds the wire form of a context: an array of objects with one member each, the role being
  // the key. {{"user", "a"}, {"assistant", "b"}} becomes [{"user":"a"},{"assistant":"b"}]; the
  // order of entries is part of the comparison.
  static ordered_json Context(std::initializer_list<std::pair<const char*, std::string>> entries) {
    ordered_json a = ordered_json::array();
    for (const auto& [role, text] : entries) {
      ordered_json o = ordered_json::object();
      o[role] = text;
      a.push_back(o);
    }
    return a;
  }
  // The default is "", so a key that was never written and one holding an empty text look the same
  // here.
  static std::string Stored(const std::string& key) { return ZarnGame::DataManager::Inst()->GetStringValue(key, ""); }
  // Records the answer records the sandbox sends, leaving them as they are.
  void RecordAnswers() {
    // This takes the client's single rewrite slot: a test that assigns client->rewrite afterwards
    // stops the recording. Each record is copied before the app sees the reply, so it can be set
    // against what the app made of it.
    client->rewrite = EditData(kAnswer, [this](ordered_json& data) { answers.push_back(data); });
  }

  // Closes the expert chat (or, with `next`, opens another expert in its place) while the
  // call to `held` is waiting.
  void CloseExpertWhileWaitingFor(const char* held, const std::string& next = "");

  // Counts the error callback over all questions a test asks through Ask; it is not reset between
  // them.
  int errorCalls = 0;
  std::vector<ordered_json> answers;
  Conversation mainChat;
};

// Hears a conversation's outcomes as the screens do.
struct Heard : ExchangeListener {
  // Copies, in order of arrival. They stay readable after the next question has cleared the
  // exchange's own Result(), which holds the latest outcome only.
  std::vector<ExchangeOutcome> outcomes;
  // Questions handed back for the input field. They come in addition to an outcome, not in its
  // place: a question held up by an unconfirmed payment shows up in both lists.
  std::vector<std::string> unsent;
  void OnOutcome(const ExchangeOutcome& o) override { outcomes.push_back(o); }
  void OnUnsent(const std::string& q) override { unsent.push_back(q); }
  int Count(ExchangeOutcome::Kind kind) const {
    return static_cast<int>(std::count_if(outcomes.begin(), outcomes.end(), [kind](const auto& o) { return o.kind == kind; }));
  }
  // Matching this list with ElementsAre checks the number of outcomes and their texts in one go.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& o : outcomes) t.push_back(o.text);
    return t;
  }
};

TEST_F(Exchange, OneQuestionOfTheMainChatFromAllowanceToSavedAnswer) {
  Start();
  // The counts expected further down, 4 after the first answer and 3 after the second, start from
  // this 5. If the sandbox's default allowance changes, the test stops here and not at a puzzling
  // later number.
  ASSERT_EQ(CheckChatMgr::Subscribe_Daily_Num, 5);
  RecordAnswers();
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  store->Init(true);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  // The value of a fresh object; SetFontSpeed replaces it once an answer has brought the day's
  // count, see the 0.05 below.
  EXPECT_FLOAT_EQ(exchange.m_Show_Font_Speed, 0.1f) << "before the first answer";

  Ask(exchange, store, "如何学好英语？");
  // Allowance passed: the question and its placeholder are there before anything is sent back.
  ASSERT_EQ(store->TotalItemCount(), 2);
  EXPECT_EQ(store->GetChatMsgByIndex(0)->mSrtMsg, "如何学好英语？");
  // The "." sits in mSrtMsg and stays there. The answer goes into mAnswerMsg of this same item, so
  // index 1 is looked at again after the exchange.
  EXPECT_EQ(store->GetChatMsgByIndex(1)->mSrtMsg, ".");
  EXPECT_FALSE(exchange.Result());

  ASSERT_TRUE(RunToAnswer(exchange));
  ASSERT_TRUE(Ended(exchange, Kind::Answered));

  // Moderation, then the pre-answer, then the answer.
  const int moderation = FirstIndexOf(*client, kModeration);
  const int pre = FirstIndexOf(*client, kPreAnswer);
  const int answer = FirstIndexOf(*client, kAnswer);
  // Asserted first because -1 for a missing moderation call would pass the "less than" comparison
  // below.
  ASSERT_GE(moderation, 0);
  EXPECT_LT(moderation, pre);
  EXPECT_LT(pre, answer);
  const auto preRequest = client->SentTo(kPreAnswer).at(0);
  EXPECT_NE(preRequest.Header("key"), nullptr);
  EXPECT_NE(preRequest.Header("authorization"), nullptr);
  auto preBody = BodyOf(preRequest);
  EXPECT_EQ(preBody["qa_postion"], "chat");
  EXPECT_EQ(preBody["chatId"], mainChat.chatId);
  // Present only when PreAnswerOf was given a limit, which the main chat does not do.
  EXPECT_FALSE(preBody.contains("token_limit"));
  auto answerBody = BodyOf(client->SentTo(kAnswer).at(0));
  EXPECT_EQ(answerBody["question"], Context({{"user", "如何学好英语？"}})) << "no saved pair yet";
  EXPECT_EQ(answerBody["chatId"], mainChat.chatId);
  // The key comes from the pre-answer, so the two calls cannot swap places; a pre-answer without
  // it ends the exchange before this call.
  EXPECT_FALSE(answerBody["skey"].get<std::string>().empty());

  // The answer in the placeholder, its reason, the saved pair, the counts, the speed.
  ASSERT_EQ(answers.size(), 1u);
  const std::string sent = answers[0]["answer"];
  // The app shows and saves the converted text, not the one on the wire. Expected values for the
  // bubble, the history and the next context are therefore all built from this one.
  const std::string shown = ZarnGame::StringExtends::ReplaceStr_Enter(sent);
  const auto& placeholder = *store->GetChatMsgByIndex(1);
  EXPECT_EQ(placeholder.mAnswerMsg, shown);
  EXPECT_EQ(placeholder.localPreAnswer->answer, shown);
  EXPECT_EQ(placeholder.localPreAnswer->question, "如何学好英语？");
  // Looks for the two characters backslash and n, not for a line break: none may be left in the
  // text after the conversion.
  EXPECT_EQ(placeholder.mAnswerMsg.find("\\n"), std::string::npos);
  // Whether the sandbox finishes or cuts this answer is left open here, so the expected value
  // follows the record it sent. The test on continuing a cut answer forces the "length" case with
  // a small budget.
  EXPECT_EQ(placeholder.mReason, answers[0]["reason"] == "length" ? AnswerReasonEnum::Length : AnswerReasonEnum::Stop);
  EXPECT_EQ(exchange.Result()->text, shown) << "the outcome hands over the answer typed";
  EXPECT_EQ(exchange.Result()->reason, placeholder.mReason);
  const auto history = QuestionAllData::Inst()->GetChatQuestion();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->question, "如何学好英语？");
  EXPECT_EQ(history[0]->answer, shown);
  // The text in persistent storage has to equal the queue in memory written out now, which shows
  // that the pair was saved after its answer was filled in.
  EXPECT_EQ(Stored("CHAT_DATA_KEY"), QuestionAllData::WritePairs(history));
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 4);
  // DailyQaCount is a JSON value that may arrive as a number or as text, hence the conversion
  // before comparing.
  EXPECT_EQ(ExtendUtil::ToInt(GlobalRecords::userData.sUserData->DailyQaCount), 1);
  // The remaining count exists twice, in CheckChatMgr and in the user record, and an answer has to
  // move both.
  EXPECT_EQ(GlobalRecords::userData.sUserData->subscribe_daily_num, 4);
  // With one question today the lowest band applies: 50 ms divided by 1000 gives 0.05 seconds.
  EXPECT_FLOAT_EQ(exchange.m_Show_Font_Speed, 0.05f) << "qa_frequency_200 is 50 ms";
  // Without a new question the context is just the last answered pair, so this is what the next
  // call will carry in front of its own user entry.
  EXPECT_EQ(store->GetQuestionContent(),
            ZarnGame::JsonText::Write(Context({{"user", "如何学好英语？"}, {"assistant", shown}})));

  // The next question carries the last saved pair as its context.
  Ask(exchange, store, "那口语呢？");
  EXPECT_FALSE(exchange.Result()) << "each exchange starts with no outcome";
  ASSERT_TRUE(RunToAnswer(exchange));
  // Index 1 is the second answer call, as the log has not been cleared since Start. Three entries
  // are expected: the saved question, its answer as shown, then the new question.
  EXPECT_EQ(ContextSent(1), Context({{"user", "如何学好英语？"}, {"assistant", shown}, {"user", "那口语呢？"}}));
  EXPECT_EQ(store->TotalItemCount(), 4);
  EXPECT_EQ(QuestionAllData::Inst()->GetChatQuestion().size(), 2u);
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 3);
  EXPECT_EQ(errorCalls, 0);
}

// The answer call outwaits the watchdog (its transfer may take 70 seconds); the other
// calls are given up at their 30-second transfer time-out.
TEST_F(Exchange, NoAnswerWithinSixtyOneSecondsEndsByTheWatchdog) {
  Start();
  // Only the answer call is held, so moderation and pre-answer run normally and the exchange is
  // really waiting for its last reply.
  client->hold = [](const platform::net::HttpRequest& r) -> std::optional<double> {
    if (r.url.find(kAnswer) != std::string::npos) return kForever;
    return std::nullopt;
  };
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  Heard heard;
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  exchange.SetListener(&heard);
  const double start = Now();
  Ask(exchange, store, "你好");
  // A held reply proves that the answer request has gone out; only then is the rest of the minute
  // let pass.
  ASSERT_TRUE(RunUntil([&] { return client->HeldCount() == 1; }));
  // Runs to exactly 60 seconds after Ask. If the earlier calls took 0.5 seconds, this runs 59.5,
  // so their duration does not shift the boundary being checked.
  RunFor(60 - (Now() - start));
  EXPECT_FALSE(exchange.Result()) << "at 60 s";
  // Now at 61.5 seconds, just past the limit. Together with the check at 60 this pins the watchdog
  // to that short interval.
  RunFor(1.5);
  EXPECT_TRUE(TimedOut(exchange));
  EXPECT_EQ(heard.Count(Kind::TimedOut), 1);
  EXPECT_EQ(heard.outcomes.size(), 1u) << "one outcome";
  EXPECT_EQ(FailureText(exchange), AnswerTexts::TimeOut);
  EXPECT_EQ(client->CountTo(kAnswer), 1u);
  // Goes on to 71.5 seconds, past the 70-second transfer time-out of the answer call, which must
  // not produce a second outcome.
  RunFor(10);
  EXPECT_EQ(heard.outcomes.size(), 1u) << "the watchdog fires once; the call given up later changes nothing";
  exchange.SetListener(nullptr);
}

TEST_F(Exchange, NoQuestionsLeftButVideosLeftAppendsOnlyTheQuestionAndEndsAtThePopUp) {
  Start({{"allowance", {{"free_questions", 0}, {"reward_videos", 3}}}});
  ASSERT_EQ(CheckChatMgr::Subscribe_Daily_Num, 0);
  ASSERT_EQ(Global::rewardRedCount, 3);
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  const double start = Now();
  Ask(exchange, store, "你好");
  // With a count of 0 but videos to watch, the question is let through to the server, yet the
  // store adds it without an answer bubble.
  ASSERT_EQ(store->TotalItemCount(), 1) << "no placeholder";
  ASSERT_TRUE(RunUntil([&] { return !popUps.empty(); }));
  // A zero count proves something only if a stray call had time to go out; the extra second gives
  // it that.
  RunFor(1);
  EXPECT_EQ(client->CountTo(kPreAnswer), 1u);
  EXPECT_EQ(client->CountTo(kAnswer), 0u) << "the exchange stops at the pop-up";
  // It ends there, with the failure under the question, not by the time-out.
  EXPECT_LT(Now() - start, 5);
  EXPECT_EQ(FailureText(exchange), AnswerTexts::ServerFailure);
  // The question at index 0 and, as no placeholder existed to hold it, a bubble with the failure
  // added beneath.
  EXPECT_EQ(store->TotalItemCount(), 2);
  EXPECT_EQ(plansOpened, 0);
  EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty());
}

TEST_F(Exchange, NeitherQuestionsNorVideosLeftAsksForThePlansInstead) {
  Start({{"allowance", {{"free_questions", 0}, {"reward_videos", 0}}}});
  ASSERT_EQ(Global::rewardRedCount, 0);
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  Heard heard;
  exchange.SetListener(&heard);
  int backs = 0;
  Ask(exchange, store, "你好", MainIds(), [&backs] { ++backs; });
  // The refusal arrives inside Ask, before the clock moves, because the decision needs nothing
  // from the server.
  ASSERT_EQ(heard.outcomes.size(), 1u);
  EXPECT_EQ(heard.outcomes[0].kind, Kind::Refused);
  EXPECT_EQ(heard.outcomes[0].refusal, ExchangeOutcome::Refusal::NoAllowance);
  // A refusal for lack of allowance is told to the listener only. One by moderation, in contrast,
  // ends a running exchange and does leave a Result.
  EXPECT_FALSE(exchange.Result()) << "no exchange began";
  exchange.SetListener(nullptr);
  // The plans are fetched from the server before they open, so this one has to be waited for.
  ASSERT_TRUE(RunUntil([&] { return plansOpened == 1; }));
  EXPECT_EQ(client->CountTo(kPlans), 1u);
  EXPECT_EQ(client->CountTo(kModeration), 0u);
  EXPECT_EQ(client->CountTo(kPreAnswer), 0u);
  EXPECT_EQ(store->TotalItemCount(), 0) << "the question is dropped";
  ASSERT_TRUE(Global::secondEndAction);
  // Calling it by hand plays the back key. The count of 1 afterwards also shows that the action
  // had not already run when the question was refused.
  Global::secondEndAction();
  EXPECT_EQ(backs, 1) << "the action becomes the back key's after the plans view";
}

// A paid order the server has not confirmed: whether videos are left or not, the question
// is neither sent nor sold again (no plans, no pop-up); the order is asked about and the
// question goes back to the input.
TEST_F(Exchange, NoQuestionsLeftWhileAPaymentAwaitsConfirmationWaitsForIt) {
  Start({{"allowance", {{"free_questions", 0}, {"reward_videos", 3}}}});
  // Without the pending payment, 0 videos would lead to the plans and 3 to the pop-up. Both ways
  // have to be closed, so both are tried.
  for (int videos : {0, 3}) {
    SCOPED_TRACE(videos);
    Global::rewardRedCount = videos;
    // Set on each pass, so that the second pass does not depend on what the first one's query left
    // behind.
    Global::isA = true;
    tips.clear();
    client->sent.clear();
    auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
    ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
    Heard heard;
    exchange.SetListener(&heard);
    Ask(exchange, store, "你好", MainIds());
    // Exactly one tip is allowed, which is why the list is cleared at the start of the pass.
    EXPECT_THAT(tips, ElementsAre(PayConfirm::kPendingTip));
    EXPECT_THAT(heard.unsent, ElementsAre("你好"));
    ASSERT_EQ(heard.outcomes.size(), 1u);
    EXPECT_EQ(heard.outcomes[0].refusal, ExchangeOutcome::Refusal::NoAllowance);
    exchange.SetListener(nullptr);
    RunFor(1);
    EXPECT_EQ(client->CountTo("v1/OIU"), 1u) << "the order is asked about at once";
    EXPECT_EQ(client->CountTo(kPlans), 0u);
    EXPECT_EQ(client->CountTo(kPreAnswer), 0u);
    EXPECT_EQ(store->TotalItemCount(), 0);
  }
}

TEST_F(Exchange, AMemberPassesWithoutLookingAtVideos) {
  Start({{"allowance", {{"free_questions", 0}, {"reward_videos", 0}}}});
  // -1 stands for unlimited, and the check lets it through although there are no videos. isA is
  // set as well, to show that this flag alone does not trigger a query while questions are
  // available.
  CheckChatMgr::Subscribe_Daily_Num = -1;
  Global::isA = true;
  EXPECT_TRUE(CheckChatMgr::InternalCheckChat());
  RunFor(0.5);
  EXPECT_EQ(client->CountTo("v1/OIU"), 0u);
  // Nothing left and a payment awaiting confirmation: the membership is asked for again.
  CheckChatMgr::Subscribe_Daily_Num = 0;
  // Only the count has changed, from -1 to 0, with isA still set; this combination refuses and
  // sends the query.
  EXPECT_FALSE(CheckChatMgr::InternalCheckChat());
  RunFor(0.5);
  EXPECT_EQ(client->CountTo("v1/OIU"), 1u);
}

TEST_F(Exchange, ARejectedQuestionIsAnsweredLocallyAndReported) {
  Start();
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  Ask(exchange, store, "这里有违禁词吗");
  ASSERT_TRUE(RunToAnswer(exchange));
  // A rejected question counts as Refused, not as Failed, so its text is in Result()->text and
  // FailureText stays empty.
  ASSERT_TRUE(Ended(exchange, Kind::Refused));
  EXPECT_EQ(exchange.Result()->text, ChatServerMsgMgr::kSensitiveText) << "typed in the answer's place";
  EXPECT_EQ(FailureText(exchange), "");
  const auto& placeholder = *store->LastMsg();
  EXPECT_EQ(placeholder.mAnswerMsg, ChatServerMsgMgr::kSensitiveText);
  EXPECT_EQ(placeholder.localPreAnswer->answer, ChatServerMsgMgr::kSensitiveText);
  EXPECT_EQ(placeholder.localPreAnswer->question, "这里有违禁词吗");
  // The report goes out on its own after the outcome, so it has to be waited for separately.
  ASSERT_TRUE(RunUntil([&] { return client->CountTo(kFailKeyword) == 1; }));
  EXPECT_EQ(client->CountTo(kPreAnswer), 0u);
  EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty()) << "not saved";

  // The creation screen hears the verdict with its text.
  Heard heard;
  ChatServerMsgMgr creation(QuestionPostionEnum::content);
  creation.SetListener(&heard);
  // A rejection is handled the same way for the creation kind, only the await view is opened in
  // addition, which is checked below.
  Ask(creation, std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::content), "写一篇关于赌博的文章", ContentIds());
  ASSERT_TRUE(RunToAnswer(creation));
  EXPECT_THAT(heard.Texts(), ElementsAre(ChatServerMsgMgr::kSensitiveText));
  EXPECT_EQ(heard.Count(Kind::Refused), 1);
  EXPECT_THAT(views, ::testing::Contains(ChatServerMsgMgr::kAwaitViewPath));
  // Two, because the report on the chat question above is still in the log.
  ASSERT_TRUE(RunUntil([&] { return client->CountTo(kFailKeyword) == 2; }));
}

TEST_F(Exchange, APreAnswerWithoutKeyEndsWithoutASecondCall) {
  Start();
  // The envelope and everything else in the record stay valid, so what ends the exchange is the
  // missing key alone.
  client->rewrite = EditData(kPreAnswer, [](ordered_json& data) { data.erase("skey"); });
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  Heard heard;
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  exchange.SetListener(&heard);
  Ask(exchange, store, "你好");
  ASSERT_TRUE(RunToAnswer(exchange));
  EXPECT_TRUE(Failed(exchange));
  RunFor(1);
  EXPECT_EQ(client->CountTo(kAnswer), 0u);
  EXPECT_EQ(store->LastMsg()->mAnswerMsg, "") << "no answer text";
  // Besides the listener, the error callback given to Chat hears of the failure, once.
  EXPECT_EQ(errorCalls, 1);
  EXPECT_THAT(heard.Texts(), ElementsAre(AnswerTexts::ServerFailure));
  EXPECT_EQ(heard.outcomes.at(0).failure, ExchangeOutcome::Failure::Server);
  exchange.SetListener(nullptr);
}

TEST_F(Exchange, APreAnswerCarryingAPopUpEndsTheQuestionThereAtOnce) {
  Start();
  // The reply keeps its key, so an answer call would be possible; it is the pop-up that ends the
  // exchange, not a missing key as in the test above.
  client->rewrite = EditData(kPreAnswer, [](ordered_json& data) {
    data["popUpContent"] = {{"title", "活动"}, {"contentList", ordered_json::array()}, {"buttonList", ordered_json::array()}};
  });
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  Heard heard;
  exchange.SetListener(&heard);
  const double start = Now();
  Ask(exchange, store, "你好");
  ASSERT_TRUE(RunUntil([&] { return !popUps.empty(); }));
  // 5 seconds at most, so that an exchange left to the watchdog fails here and does not pass as
  // merely ended.
  ASSERT_TRUE(RunUntil([&] { return exchange.Result().has_value(); }, 5));
  EXPECT_LT(Now() - start, 5);
  EXPECT_THAT(heard.Texts(), ElementsAre(AnswerTexts::ServerFailure));
  // Well past 61 seconds: a watchdog still running after the pop-up would report a second outcome
  // in this time.
  RunFor(65);
  EXPECT_EQ(client->CountTo(kAnswer), 0u);
  EXPECT_EQ(heard.outcomes.size(), 1u) << "no time-out after it";
}

TEST_F(Exchange, AnAnswerAfterTheTimeOutIsDroppedButItsCountsApply) {
  Start();
  const double start = Now();
  client->hold = [start](const platform::net::HttpRequest& r) -> std::optional<double> {
    // 62 is one second after the watchdog and before the call's own 70-second limit, so the reply
    // comes in complete but late.
    if (r.url.find(kAnswer) != std::string::npos) return start + 62;
    return std::nullopt;
  };
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  Ask(exchange, store, "你好");
  ASSERT_TRUE(RunUntil([&] { return TimedOut(exchange); }, 65));
  EXPECT_EQ(client->HeldCount(), 1u);
  // Still 5: the server has counted the question, but the app learns of it only from the reply,
  // which is being held.
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 5);
  ASSERT_TRUE(RunUntil([&] { return client->HeldCount() == 0; }, 5));
  // Handing over the reply and working through it are separate steps; half a second lets the
  // second one finish.
  RunFor(0.5);
  EXPECT_TRUE(TimedOut(exchange)) << "the outcome stays";
  EXPECT_EQ(store->LastMsg()->mAnswerMsg, "") << "not shown";
  // Not saved either: the question stays as it was sent, unanswered.
  const auto history = QuestionAllData::Inst()->GetChatQuestion();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]->question, "你好");
  EXPECT_EQ(history[0]->answer, "");
  EXPECT_EQ(Stored("CHAT_DATA_KEY"), QuestionAllData::WritePairs(history));
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 4) << "the server counted the question";
  EXPECT_EQ(GlobalRecords::userData.sUserData->subscribe_daily_num, 4);
  EXPECT_EQ(ExtendUtil::ToInt(GlobalRecords::userData.sUserData->DailyQaCount), 1);
}

TEST_F(Exchange, AServerFailureEndsThatExchangeOnlyAndTheNextStartsClean) {
  Start();
  client->rewrite = EditData(kAnswer, [](ordered_json& data) { data["success"] = 0; });
  Heard heard;
  ChatServerMsgMgr creation(QuestionPostionEnum::content);
  creation.SetListener(&heard);
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::content);
  Ask(creation, store, "写一首关于\"春天\"的诗", ContentIds());
  // Waits for this particular kind. Any other outcome would run into RunUntil's limit of 30
  // seconds and fail here.
  ASSERT_TRUE(RunUntil([&] { return Failed(creation); }));
  EXPECT_THAT(heard.Texts(), ElementsAre(AnswerTexts::ServerFailure));
  EXPECT_EQ(heard.Count(Kind::Answered), 0);
  // The creation context is one user entry; the quotes travel escaped, as valid JSON.
  EXPECT_EQ(ContextSent(0), Context({{"user", "写一首关于\"春天\"的诗"}}));
  // The limit from ContentIds, sent as text and not as a number.
  EXPECT_EQ(BodyOf(client->SentTo(kPreAnswer).at(0))["token_limit"], "120");

  client->rewrite = nullptr;
  Ask(creation, store, "写一首关于夏天的诗", ContentIds());
  // The failed outcome must be gone as soon as the next question starts; otherwise RunToAnswer
  // would return at once on the old one.
  EXPECT_FALSE(creation.Result());
  ASSERT_TRUE(RunToAnswer(creation));
  EXPECT_TRUE(Ended(creation, Kind::Answered));
  // One listener hears both questions: the failure at index 0, the answer at index 1.
  ASSERT_EQ(heard.outcomes.size(), 2u);
  EXPECT_EQ(heard.outcomes[1].kind, Kind::Answered);
  EXPECT_FALSE(heard.outcomes[1].text.empty());
  EXPECT_EQ(heard.Count(Kind::Failed), 1);
  creation.SetListener(nullptr);
  EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty()) << "creation keeps no history";
}

// The user leaves the expert chat while the reply to `held` is on its way.
void Exchange::CloseExpertWhileWaitingFor(const char* held, const std::string& next) {
  Start();
  client->hold = [held](const platform::net::HttpRequest& r) -> std::optional<double> {
    if (r.url.find(held) != std::string::npos) return kForever;
    return std::nullopt;
  };
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::pro);
  // The store's record of which expert is open. The exchange has to notice when it changes during
  // a call, so the closing or switching below is done by assigning this member alone.
  store->mCurrentProModel = ChatMsgDataMgr::ProModelKey("心理咨询师");
  ChatServerMsgMgr exchange(QuestionPostionEnum::pro);
  Ask(exchange, store, "最近压力很大，怎么办？", ProIds());
  ASSERT_TRUE(RunUntil([&] { return client->HeldCount() == 1; }));
  // Taken while the reply is held: 0 when the pre-answer is waiting, 1 when the answer is. The one
  // comparison after the release thus fits both cases.
  const size_t answerCalls = client->CountTo(kAnswer);
  const int dailyNum = CheckChatMgr::Subscribe_Daily_Num;
  // An empty key means that no expert is open; another key means that the store now belongs to a
  // different one.
  store->mCurrentProModel = next.empty() ? std::string() : ChatMsgDataMgr::ProModelKey(next);
  client->ReleaseHeld();
  RunFor(1);
  EXPECT_EQ(client->CountTo(kAnswer), answerCalls) << "no further call";
  // Neither an answer nor a failure: there is no screen left to tell, so the exchange stops
  // without an outcome.
  EXPECT_FALSE(exchange.Result());
  EXPECT_EQ(store->LastMsg()->mAnswerMsg, "");
  // A question that reached the answer call was spent: it stays in its expert's history,
  // unanswered; one stopped before it is not kept.
  const auto history = QuestionAllData::Inst()->GetProChatQuestion(ChatMsgDataMgr::ProModelKey("心理咨询师"));
  // Converted to std::string to compare the contents; two const char* would be compared by
  // address.
  if (std::string(held) == kAnswer) {
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0]->question, "最近压力很大，怎么办？");
    EXPECT_EQ(history[0]->answer, "");
    EXPECT_EQ(Stored("PRO_DATA_KEY"), QuestionAllData::WriteProPairs(QuestionAllData::Inst()->GetProChatQuestion()));
  } else {
    EXPECT_TRUE(QuestionAllData::Inst()->GetProChatQuestion().empty());
    EXPECT_EQ(Stored("PRO_DATA_KEY"), "");
  }
  if (!next.empty()) EXPECT_TRUE(QuestionAllData::Inst()->GetProChatQuestion(ChatMsgDataMgr::ProModelKey(next)).empty());
  // Unlike an answer after the time-out, whose counts are still taken over, a reply for a closed
  // expert chat does not touch the remaining count.
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, dailyNum);
}

TEST_F(Exchange, ClosingTheExpertChatBeforeThePreAnswerStopsTheExchangeThere) {
  // The early case: the answer call was not reached, so no pair may be kept and the storage key
  // stays empty.
  CloseExpertWhileWaitingFor(kPreAnswer);
}

// The later case: the question has been spent, so it is expected in its expert's history with an
// empty answer.
TEST_F(Exchange, ClosingTheExpertChatBeforeTheAnswerStopsTheExchangeThere) { CloseExpertWhileWaitingFor(kAnswer); }

TEST_F(Exchange, AnotherExpertOpenedBeforeTheAnswerNeverGetsTheReply) {
  // Here an expert is open when the reply comes, just not the one who was asked. Checking only for
  // an empty key would let the answer through to the wrong conversation.
  CloseExpertWhileWaitingFor(kAnswer, "健身教练");
}

TEST_F(Exchange, AnExpertAnswerGoesToThatExpertsHistory) {
  Start();
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::pro);
  // The name has a space, while the history is looked up below without it: ProModelKey drops it,
  // and the pairs are filed under the shortened key.
  store->mCurrentProModel = ChatMsgDataMgr::ProModelKey("心理 咨询师");
  ChatServerMsgMgr exchange(QuestionPostionEnum::pro);
  Ask(exchange, store, "最近压力很大，怎么办？", ProIds());
  ASSERT_TRUE(RunToAnswer(exchange));
  EXPECT_TRUE(Ended(exchange, Kind::Answered));
  EXPECT_EQ(BodyOf(client->SentTo(kPreAnswer).at(0))["qa_postion"], "pro");
  EXPECT_EQ(QuestionAllData::Inst()->GetProChatQuestion("心理咨询师").size(), 1u);
  EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty());
}

TEST_F(Exchange, ContinuingACutAnswerIsSavedAsAPairOfItsOwn) {
  // A budget this small makes the sandbox cut its answer; the assertion on "length" below confirms
  // that it did.
  Start({{"answer", {{"chat_budget", 12}}}});
  RecordAnswers();
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  Ask(exchange, store, "为什么天空是蓝色的？");
  ASSERT_TRUE(RunToAnswer(exchange));
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_EQ(answers[0]["reason"], "length");
  EXPECT_EQ(store->LastMsg()->mReason, AnswerReasonEnum::Length);
  // Copied now, because after the next Ask LastMsg() is a different bubble.
  const std::string first = store->LastMsg()->mAnswerMsg;

  Ask(exchange, store, "继续");
  ASSERT_TRUE(RunToAnswer(exchange));
  EXPECT_EQ(ContextSent(1), Context({{"user", "为什么天空是蓝色的？"}, {"assistant", first}, {"user", "继续"}}));
  const auto history = QuestionAllData::Inst()->GetChatQuestion();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1]->question, "继续");
  EXPECT_EQ(history[1]->answer, store->LastMsg()->mAnswerMsg);
  // Differing from the first part shows that the sandbox continued. Both parts stay as pairs of
  // their own; they are not joined.
  EXPECT_NE(history[1]->answer, first) << "the server went on where it stopped";
}

TEST_F(Exchange, AReplyOfAnEarlierQuestionNeverLandsUnderTheNextOne) {
  Start();
  bool holdFirst = true;
  client->hold = [&holdFirst](const platform::net::HttpRequest& r) -> std::optional<double> {
    // Holds just the first answer call. The flag is switched off in the same step, so the second
    // question's call passes untouched.
    if (holdFirst && r.url.find(kAnswer) != std::string::npos) {
      holdFirst = false;
      return kForever;
    }
    return std::nullopt;
  };
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  Ask(exchange, store, "第一问");
  ASSERT_TRUE(RunUntil([&] { return TimedOut(exchange); }, 65));
  // The same exchange object and store are used again while the first reply is still pending, so
  // only the exchange itself can tell the two questions apart.
  Ask(exchange, store, "第二问");
  ASSERT_TRUE(RunToAnswer(exchange));
  const std::string second = store->LastMsg()->mAnswerMsg;
  ASSERT_FALSE(second.empty());
  client->ReleaseHeld();  // the first answer turns up late
  RunFor(1);
  EXPECT_EQ(store->LastMsg()->mAnswerMsg, second);
  // Items 0 and 1 are the first question and its placeholder, 2 and 3 the second pair. The late
  // answer may fill neither placeholder.
  EXPECT_EQ(store->GetChatMsgByIndex(1)->mAnswerMsg, "");
  const auto history = QuestionAllData::Inst()->GetChatQuestion();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0]->question, "第一问");
  EXPECT_EQ(history[0]->answer, "") << "spent, never answered";
  EXPECT_EQ(history[1]->question, "第二问");
  EXPECT_EQ(history[1]->answer, second);
  EXPECT_EQ(ContextSent(1), Context({{"user", "第二问"}})) << "an unanswered pair is no context";
  // The count went 5, 4, 3. The held reply was written when 4 were left, so applying it now would
  // wrongly raise the count again.
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 3) << "the newer count stays";
}

TEST_F(Exchange, AnExchangeObjectGoneBeforeItsRepliesIsLeftAlone) {
  Start();
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  // On the heap, so that the test can destroy it in the middle of its work.
  auto exchange = std::make_unique<ChatServerMsgMgr>(QuestionPostionEnum::chat);
  Ask(*exchange, store, "你好");
  // Two sixtieths of a second, about 0.033: the question is in the store and under way, but there
  // is no answer yet.
  RunFor(2.0 / 60);
  exchange.reset();
  // Covers the replies and the moment of the 61-second watchdog: neither may reach into the
  // destroyed object. The store is still alive, so an answer written after all would be seen.
  RunFor(70);
  EXPECT_EQ(store->LastMsg()->mAnswerMsg, "");
}

// ---- every way an exchange can fail ends it, says so truthfully, and leaves the next question free

TEST_F(Exchange, AFailedCallEndsTheExchangeAtOnceWithTheTextOfItsFailure) {
  // Ten cases with two questions each make 20, more than the default allowance of 5.
  Start({{"allowance", {{"free_questions", 30}}}});
  using Edit = std::function<void(ordered_json&)>;
  using platform::net::HttpRequest;
  using platform::net::HttpResponse;
  // The helpers break a reply at different depths: this one and errorCode change the decrypted
  // envelope, data edits the record inside it, body replaces the raw HTTP body, and transfer makes
  // the request itself fail.
  auto noRecord = [](const char* path) { return EditEnvelope(path, [](ordered_json& e) { e.erase("data"); }); };
  auto errorCode = [](const char* path) {
    return EditEnvelope(path, [](ordered_json& e) { e = {{"code", 1009}, {"msg", "服务繁忙"}}; });
  };
  auto data = [](const char* path, Edit edit) { return EditData(path, std::move(edit)); };
  auto body = [](const char* path, std::string text) -> TestClient::Rewrite {
    return [path, text](const HttpRequest& r, HttpResponse& response) {
      if (r.url.find(path) != std::string::npos) response.body = text;
    };
  };
  auto transfer = [](const char* path) -> TestClient::Rewrite {
    return [path](const HttpRequest& r, HttpResponse& response) {
      if (r.url.find(path) != std::string::npos) FailTransfer(response);
    };
  };
  // Only two kinds of case show something else: an error code brings the server's own message, and
  // a lost connection the network text.
  const char* server = AnswerTexts::ServerFailure;
  struct Case {
    const char* name;
    TestClient::Rewrite rewrite;
    const char* shown;
  } cases[] = {
      {"answer: a success envelope without a record", noRecord(kAnswer), server},
      {"answer: an error code", errorCode(kAnswer), "服务繁忙"},
      {"answer: success not 1", data(kAnswer, [](ordered_json& d) { d["success"] = 0; }), server},
      {"answer: success without an answer", data(kAnswer, [](ordered_json& d) { d.erase("answer"); }), server},
      {"answer: an empty body", body(kAnswer, ""), server},
      {"answer: characters outside Base64", body(kAnswer, "%%%%not base64%%%%"), server},
      {"answer: no connection", transfer(kAnswer), AnswerTexts::NetworkFailure},
      {"pre-answer: a success envelope without a record", noRecord(kPreAnswer), server},
      {"pre-answer: an error code", errorCode(kPreAnswer), "服务繁忙"},
      {"pre-answer: no key", data(kPreAnswer, [](ordered_json& d) { d.erase("skey"); }), server},
  };
  // One store and one exchange serve all cases, so anything a failure leaves behind would disturb
  // the next question.
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client->rewrite = c.rewrite;
    const double start = Now();
    const size_t answerCalls = client->CountTo(kAnswer);
    Ask(exchange, store, "你好");
    ASSERT_TRUE(RunToAnswer(exchange));
    EXPECT_TRUE(Failed(exchange)) << "the exchange has ended with a failure";
    // 20 seconds is below both the 61-second watchdog and the 30-second transfer time-out, so
    // neither can have caused the end.
    EXPECT_LT(Now() - start, 20) << "told as soon as it failed, not by the watchdog";
    EXPECT_EQ(FailureText(exchange), c.shown);
    EXPECT_EQ(store->LastMsg()->localPreAnswer->answer, "") << "no answer written";
    // A question that went to the answer call was spent: it is kept, unanswered.
    const auto& history = *QuestionAllData::Inst()->chat_questionQueues;
    // A higher number of answer calls is the sign that the question was spent. In the pre-answer
    // cases it stays the same, and the last pair must still be the good one from the case before.
    if (client->CountTo(kAnswer) > answerCalls) {
      ASSERT_FALSE(history.empty());
      EXPECT_EQ(history.back()->question, "你好");
      EXPECT_EQ(history.back()->answer, "");
    } else if (!history.empty()) {
      EXPECT_EQ(history.back()->question, "再问一次") << "not kept";
    }

    // The next question of the same screen is answered.
    client->rewrite = nullptr;
    Ask(exchange, store, "再问一次");
    ASSERT_TRUE(RunToAnswer(exchange));
    EXPECT_TRUE(Ended(exchange, Kind::Answered));
    EXPECT_EQ(FailureText(exchange), "");
    EXPECT_FALSE(store->LastMsg()->localPreAnswer->answer.empty());
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.back()->question, "再问一次");
    EXPECT_EQ(history.back()->answer, store->LastMsg()->localPreAnswer->answer);
  }
  EXPECT_THAT(tips, ::testing::Contains("服务繁忙")) << "the server's own message, as the engine shows it";
}

// A session the server refuses on a question: the exchange signs in again, once, and
// asks again; the user gets the answer. Refused again after that, it ends with the reason.
TEST_F(Exchange, ARefusedSessionIsMendedBySigningInAgainOnceAndTheQuestionAnswered) {
  Start({{"allowance", {{"free_questions", 30}}}});
  constexpr const char* kLogin = "v1/DSA";
  constexpr const char* kRegister = "v1/DGG";
  // Static, so the nested lambdas can use it without capturing it.
  static constexpr const char* kRefused = "身份校验失败，请重新登录";
  int refusals = 0;
  auto refuse = [&refusals](const char* path, int times) {
    return EditEnvelope(path, [&refusals, times](ordered_json& e) {
      // Counts the replies seen and replaces the first `times` of them. With 1, the first is
      // refused and the repeated call passes; with 100, every reply in this test is refused.
      if (refusals++ < times) e = {{"code", 1103}, {"msg", kRefused}, {"status", 0}};
    });
  };
  struct Case {
    const char* name;
    std::function<TestClient::Rewrite()> rewrite;
    bool staleToken;  // the server has another token than the app (it rotated it)
    // Expected increases for this case. A refused answer also gives 2 pre-answers, because the
    // question starts over from there after the new sign-in.
    size_t logins, registers, preAnswers;
    bool answered;
  } cases[] = {
      {"pre-answer refused once", [&] { return refuse(kPreAnswer, 1); }, false, 1, 0, 2, true},
      {"answer refused once", [&] { return refuse(kAnswer, 1); }, false, 1, 0, 2, true},
      // The moderation ticket, asked first, meets the refusal: signed in again there, the
      // question's calls go once.
      {"a token the server no longer takes", [] { return TestClient::Rewrite(); }, true, 1, 1, 1, true},
      {"refused every time", [&] { return refuse(kPreAnswer, 100); }, false, 1, 0, 2, false},
  };
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rewrites share this counter, so it has to be back at 0 before each case.
    refusals = 0;
    client->rewrite = c.rewrite();
    const std::string userId = ZarnGame::Data::ClientStoredServerData::UserID();
    if (c.staleToken) ZarnGame::Data::ClientStoredServerData::SetTokenID("stale-token-0000001");
    // The log is not cleared between cases here, so the checks compare differences with these
    // starting values.
    const size_t logins = client->CountTo(kLogin), registers = client->CountTo(kRegister),
                 preAnswers = client->CountTo(kPreAnswer);
    const size_t pairs = QuestionAllData::Inst()->chat_questionQueues->size();
    Ask(exchange, store, "你好");
    ASSERT_TRUE(RunToAnswer(exchange));
    EXPECT_EQ(client->CountTo(kLogin) - logins, c.logins) << "signed in again once";
    EXPECT_EQ(client->CountTo(kRegister) - registers, c.registers);
    EXPECT_EQ(client->CountTo(kPreAnswer) - preAnswers, c.preAnswers);
    // Holds for the stale token too, where a register call is made: it must bring back the same
    // account, not create a new one.
    EXPECT_EQ(ZarnGame::Data::ClientStoredServerData::UserID(), userId) << "the same account";
    if (c.answered) {
      EXPECT_TRUE(Ended(exchange, Kind::Answered));
      EXPECT_FALSE(store->LastMsg()->localPreAnswer->answer.empty());
      const auto& history = *QuestionAllData::Inst()->chat_questionQueues;
      ASSERT_EQ(history.size(), pairs + 1) << "the question saved once";
      EXPECT_EQ(history.back()->answer, store->LastMsg()->localPreAnswer->answer);
      EXPECT_THAT(tips, ::testing::Contains("登陆超时，已为您自动重新登陆"));
    } else {
      EXPECT_TRUE(Failed(exchange));
      // After one new sign-in the exchange gives up and passes on the server's message, so a
      // lasting refusal does not loop.
      EXPECT_EQ(FailureText(exchange), kRefused);
    }
  }
  // The mended session serves the next question without signing in again.
  client->rewrite = nullptr;
  const size_t logins = client->CountTo(kLogin);
  Ask(exchange, store, "再问一次");
  ASSERT_TRUE(RunToAnswer(exchange));
  EXPECT_TRUE(Ended(exchange, Kind::Answered));
  EXPECT_EQ(client->CountTo(kLogin), logins);
}

TEST_F(Exchange, AModerationServiceThatGivesNoVerdictRejectsNothing) {
  Start();
  using platform::net::HttpRequest;
  using platform::net::HttpResponse;
  struct Case {
    const char* name;
    TestClient::Rewrite rewrite;
    // Only a failed transfer is repeated, up to three attempts. A reply that arrived but cannot be
    // used is final after one.
    size_t attempts;
  } cases[] = {
      {"unreachable",
       [](const HttpRequest& r, HttpResponse& response) {
         if (r.url.find(kModeration) != std::string::npos) FailTransfer(response);
       },
       3},
      {"unreadable",
       [](const HttpRequest& r, HttpResponse& response) {
         if (r.url.find(kModeration) != std::string::npos) response.body = "<html>502 Bad Gateway</html>";
       },
       1},
      {"a service error",
       [](const HttpRequest& r, HttpResponse& response) {
         if (r.url.find(kModeration) != std::string::npos) response.body = R"({"code":"100003","desc":"x","sid":"zs1"})";
       },
       1},
  };
  Heard heard;
  std::vector<std::string>& unsent = heard.unsent;
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  exchange.SetListener(&heard);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The request log, the tips and the unsent questions are emptied per case, as the checks below
    // expect exact contents.
    client->sent.clear();
    tips.clear();
    unsent.clear();
    client->rewrite = c.rewrite;
    const double start = Now();
    Ask(exchange, store, "这里有违禁词吗");
    ASSERT_TRUE(RunToAnswer(exchange));
    EXPECT_LT(Now() - start, 5) << "at once, not after the time-out";
    EXPECT_EQ(client->CountTo(kModeration), c.attempts);
    EXPECT_EQ(FailureText(exchange), AnswerTexts::NetworkFailure);
    EXPECT_EQ(exchange.Result()->failure, ExchangeOutcome::Failure::Network);
    // One tip, even in the case with three attempts.
    EXPECT_THAT(tips, ElementsAre(AnswerTexts::NetworkFailure));
    EXPECT_THAT(unsent, ElementsAre("这里有违禁词吗")) << "offered again";
    EXPECT_NE(store->LastMsg()->localPreAnswer->answer, ChatServerMsgMgr::kSensitiveText);
    // A report would follow the outcome, as for a real rejection, so it gets two seconds to appear
    // before the zeros are checked.
    RunFor(2);
    EXPECT_EQ(client->CountTo(kFailKeyword), 0u) << "no report about the user";
    EXPECT_EQ(client->CountTo(kPreAnswer), 0u);
  }
  // Once the service answers again, its own verdict counts.
  client->rewrite = nullptr;
  // The same text as in the cases above: it is now rejected, which shows that the earlier results
  // came from the missing verdict and not from the question.
  Ask(exchange, store, "这里有违禁词吗");
  ASSERT_TRUE(RunToAnswer(exchange));
  EXPECT_EQ(store->LastMsg()->localPreAnswer->answer, ChatServerMsgMgr::kSensitiveText);
  ASSERT_TRUE(RunUntil([&] { return client->CountTo(kFailKeyword) == 1; }));
  exchange.SetListener(nullptr);
}

TEST_F(Exchange, CountsAnAnswerLacksOrCannotBeReadLeaveTheStoredOnes) {
  Start({{"allowance", {{"free_questions", 30}}}});
  // An empty optional takes the member out of the reply. The nullptr in the table is something
  // else: it makes an optional that holds JSON null, and the member is sent with that value.
  const std::optional<ordered_json> absent;
  struct Case {
    const char* name;
    std::optional<ordered_json> left, today;  // the members as sent; nothing: left out
    // 9 and 40 are the values set before each case, so they mean "left as it was". Whole numbers
    // are taken in any notation: " 7 " gives 7 and 3.0 gives 3, while 2.5 is ignored.
    int expectedLeft, expectedToday;
  } cases[] = {
      {"both absent", absent, absent, 9, 40},
      {"texts that are no numbers", "many", "", 9, 40},
      {"of the wrong type", true, ordered_json::array(), 9, 40},
      {"not whole", 2.5, ordered_json::object(), 9, 40},
      {"null", nullptr, nullptr, 9, 40},
      {"numbers as texts", " 7 ", "12", 7, 12},
      {"a written zero", "0", 0, 0, 0},
      {"unlimited", -1, 3.0, -1, 3},
      {"as the server sends them", 4, std::nullopt, 4, 40},
  };
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  // A reference to the shared pointer itself, so it shows the current user record even if a reply
  // puts a new one in its place.
  auto& user = GlobalRecords::userData.sUserData;
  ASSERT_NE(user, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set anew for each case, since the one before may have left 0 or -1. The 9 also lets the
    // question pass the allowance check.
    CheckChatMgr::Subscribe_Daily_Num = 9;
    user->subscribe_daily_num = 9;
    user->DailyQaCount = 40;
    // Overwrites the sandbox's own counts in the reply, so the expected values do not depend on
    // how many questions it has counted so far.
    client->rewrite = EditData(kAnswer, [&c](ordered_json& d) {
      const std::pair<const char*, const std::optional<ordered_json>&> members[] = {
          {"subscribe_daily_num", c.left}, {"DailyQaCount", c.today}};
      for (const auto& [name, value] : members) {
        if (value)
          d[name] = *value;
        else
          d.erase(name);
      }
    });
    Ask(exchange, store, "你好");
    ASSERT_TRUE(RunToAnswer(exchange));
    EXPECT_TRUE(Ended(exchange, Kind::Answered)) << "the answer itself is fine";
    EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, c.expectedLeft);
    EXPECT_EQ(user->subscribe_daily_num, c.expectedLeft);
    EXPECT_EQ(ExtendUtil::ToInt(user->DailyQaCount), c.expectedToday);
  }
}

TEST_F(Exchange, AQuestionAddedWithoutPlaceholderGetsItsAnswerBelowItNeverInIt) {
  Start();
  struct Case {
    const char* question;
    bool rejected;
  } cases[] = {{"如何学好英语？", false}, {"这里有违禁词吗", true}};
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    // The app thinks no questions are left, but videos are; the server still answers.
    CheckChatMgr::Subscribe_Daily_Num = 0;
    Global::rewardRedCount = 1;
    // Doubles as the index of the new question. In the second case it is 2, so the question is
    // item 2 and its answer item 3.
    const int before = store->TotalItemCount();
    Ask(exchange, store, c.question);
    ASSERT_EQ(store->TotalItemCount(), before + 1) << "the question alone";
    // Kept as a pointer, so that the check below can tell that the item at this index is still the
    // same object and was not replaced.
    const auto question = store->LastMsg();
    ASSERT_TRUE(RunToAnswer(exchange));
    ASSERT_EQ(store->TotalItemCount(), before + 2) << "an answer bubble of its own";
    EXPECT_EQ(store->GetChatMsgByIndex(before), question);
    EXPECT_EQ(question->mPersonId, 1);
    EXPECT_EQ(question->mSrtMsg, c.question);
    EXPECT_EQ(question->mAnswerMsg, "");
    EXPECT_EQ(question->localPreAnswer->answer, "");
    const auto answer = store->LastMsg();
    EXPECT_EQ(answer->mPersonId, 0);
    // The answer bubble carries the question as well, which allows the pair to be saved from this
    // one item.
    EXPECT_EQ(answer->localPreAnswer->question, c.question);
    if (c.rejected) {
      EXPECT_EQ(answer->localPreAnswer->answer, ChatServerMsgMgr::kSensitiveText);
    } else {
      EXPECT_FALSE(answer->localPreAnswer->answer.empty());
      const auto history = QuestionAllData::Inst()->GetChatQuestion();
      // Exactly one: this branch runs only in the first case, and the rejected question of the
      // second is not saved.
      ASSERT_EQ(history.size(), 1u);
      EXPECT_EQ(history[0]->question, c.question);
      EXPECT_EQ(history[0]->answer, answer->localPreAnswer->answer) << "saved as the pair it is";
    }
  }
}

TEST_F(Exchange, AfterTheTimeOutNothingMoreIsSent) {
  Start();
  struct Case {
    const char* name;
    const char* held;
    const char* question;
    // Answer calls over the whole case: 1 where the call was already out when the time ran out, 0
    // where moderation was still waiting.
    size_t answerCalls;
  } cases[] = {
      {"a pass after the time-out", kModeration, "你好", 0},
      {"a rejection after the time-out", kModeration, "这里有违禁词吗", 0},
      {"the answer after the time-out", kAnswer, "你好", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client->sent.clear();
    const double start = Now();
    const char* held = c.held;
    client->hold = [held, start](const platform::net::HttpRequest& r) -> std::optional<double> {
      // Released one second after the watchdog, so the verdict or answer is genuine and the
      // exchange has to discard it by itself.
      if (r.url.find(held) != std::string::npos) return start + 62;
      return std::nullopt;
    };
    auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
    ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
    Ask(exchange, store, c.question);
    ASSERT_TRUE(RunUntil([&] { return TimedOut(exchange); }, 65));
    // Everything sent up to the time-out is legitimate; only growth beyond this number would be an
    // error.
    const size_t sentAtTimeOut = client->sent.size();
    ASSERT_TRUE(RunUntil([&] { return client->HeldCount() == 0; }, 5));
    RunFor(3);
    EXPECT_EQ(client->sent.size(), sentAtTimeOut) << "the late verdict or answer sends nothing";
    EXPECT_EQ(client->CountTo(kAnswer), c.answerCalls);
    // Matters for the rejected question: its verdict comes too late to lead to a report.
    EXPECT_EQ(client->CountTo(kFailKeyword), 0u);
    EXPECT_EQ(FailureText(exchange), AnswerTexts::TimeOut);
    EXPECT_EQ(store->LastMsg()->localPreAnswer->answer, "");
    client->hold = nullptr;
  }
}

// ---- pieces without the server

using ExchangeParts = ChatFixture;

TEST_F(ExchangeParts, TypingSpeedFollowsTheQuestionsOfTheDay) {
  auto& config = GlobalRecords::gameConfig;
  // Values in milliseconds, written partly as numbers and partly as text, as both forms have to be
  // read.
  config.qa_frequency_200 = 50;
  config.qa_frequency_200_500 = "40";
  config.qa_frequency_500_700 = 30;
  config.qa_frequency_700_up = 20;
  // No sign-in takes place here, so the user record that SetFontSpeed reads has to be made by
  // hand.
  GlobalRecords::userData.sUserData = std::make_shared<UserInfoSheet>();
  struct Case {
    nlohmann::json dailyQaCount;
    float seconds;
  } cases[] = {
      {0, 0.05f},   {200, 0.05f},  {201, 0.04f}, {"500", 0.04f}, {501, 0.03f},
      {700, 0.03f}, {701, 0.02f},  {-5, 0.02f},  {nullptr, 0.05f},  // absent reads as 0
  };
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dailyQaCount.dump());
    GlobalRecords::userData.sUserData->DailyQaCount = c.dailyQaCount;
    // The upper limits belong to their band: 200 still gives 50 ms, 201 gives 40, 500 gives 40,
    // 501 gives 30, 700 gives 30 and 701 gives 20. A negative count such as -5 matches none of the
    // lower bands and ends in the last one.
    exchange.SetFontSpeed();
    EXPECT_FLOAT_EQ(exchange.m_Show_Font_Speed, c.seconds);
  }
  config.qa_frequency_200 = "fast";
  GlobalRecords::userData.sUserData->DailyQaCount = 1;
  exchange.SetFontSpeed();
  EXPECT_FLOAT_EQ(exchange.m_Show_Font_Speed, 0) << "unreadable counts as 0";
}

TEST_F(ExchangeParts, FinishReasonsOfTheAnswer) {
  struct Case {
    const char* reason;
    AnswerReasonEnum expected;
  } cases[] = {
      {"length", AnswerReasonEnum::Length}, {"stop", AnswerReasonEnum::Stop},
      {"content_filter", AnswerReasonEnum::NONE}, {"null", AnswerReasonEnum::NONE},
      {"", AnswerReasonEnum::NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
    // Above zero, because a question asked with nothing left gets no placeholder. The same 3 is
    // checked at the end.
    CheckChatMgr::Subscribe_Daily_Num = 3;
    store->AddMessage("问", false, nullptr);
    ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
    // Set by hand, as Chat is not run here; ChatMainListFun then finds the store and the question
    // it belongs to.
    exchange.m_ChatMsgDataMgr = store;
    exchange.currentQuestion = "问";
    AnswerData data;
    data.success = 1;
    data.reason = c.reason;
    data.answer = "答";
    exchange.ChatMainListFun(data);
    // Only "length" and "stop" are recognised; the text "null", an empty text and unknown reasons
    // all end as NONE.
    EXPECT_EQ(store->LastMsg()->mReason, c.expected);
    EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 3) << "counts come from the answer as it came, not from here";
  }
}

TEST_F(ExchangeParts, ConversationIdsAreSixLettersOrDigits) {
  // The ids differ from call to call, so several are drawn to make a stray character more likely
  // to show.
  for (int i = 0; i < 20; ++i) {
    const std::string id = ChatServerMsgMgr::NewChatID();
    ASSERT_EQ(id.size(), 6u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos);
  }
  // True for the two kinds that keep a history, false for creation, which keeps none.
  EXPECT_TRUE(ChatServerMsgMgr(QuestionPostionEnum::chat).CheckQuestionEnum());
  EXPECT_TRUE(ChatServerMsgMgr(QuestionPostionEnum::pro).CheckQuestionEnum());
  EXPECT_FALSE(ChatServerMsgMgr(QuestionPostionEnum::content).CheckQuestionEnum());
}

TEST_F(ExchangeParts, AnEmptyQuestionSendsNothing) {
  // With questions left, the allowance cannot be what stops this one; only the empty text is.
  CheckChatMgr::Subscribe_Daily_Num = 5;
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  int backs = 0;
  // Calls Chat directly with empty ids and no error callback: an empty question has to return
  // before either is needed.
  platform::Spawn(exchange.Chat("", {}, nullptr, store, nullptr, [&backs] { ++backs; }));
  RunFor(1);
  EXPECT_TRUE(client->sent.empty());
  EXPECT_EQ(store->TotalItemCount(), 0);
  EXPECT_EQ(backs, 0) << "nothing was refused: the user is not sent to the plans";
}

}  // namespace
}  // namespace chat_test
