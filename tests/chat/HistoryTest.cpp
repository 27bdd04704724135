// Saved histories and the conversation context: bounds, storage across runs, unreadable
// stored texts, expert keys, and the three-entry context.
#include <gmock/gmock.h>

#include "ChatFixture.h"
#include "app/DataManager.h"
#include "support/Singletons.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/QuestionAllData.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"
#include "support/JsonText.h"

namespace chat_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// An absent key comes back as "", so a test can tell "nothing was ever saved" from a stored empty
// list, which reads "[]".
std::string Stored(const std::string& key) { return ZarnGame::DataManager::Inst()->GetStringValue(key, ""); }

// Text that does not parse, or that is not a JSON array, gives an empty result. A pair without a
// question is listed as "?" rather than dropped, so it still spoils a comparison with the expected
// list.
std::vector<std::string> StoredQuestions(const std::string& text) {
  std::vector<std::string> out;
  auto parsed = ZarnGame::JsonText::Parse(text);
  if (!parsed || !parsed->is_array()) return out;
  for (const auto& pair : *parsed) out.push_back(pair.value("question", "?"));
  return out;
}

// One answered question as the exchange writes it: the placeholder gets the answer and
// the pair goes to the history.
void Answer(ChatServerMsgMgr& exchange, ChatMsgDataMgr& store, const std::string& q, const std::string& a) {
  // The question goes into the list first, because the answer is delivered into the placeholder
  // that this call leaves there. The exchange must already hold this same store in
  // m_ChatMsgDataMgr; the callers set it before the first call.
  store.AddMessage(q, false, nullptr);
  exchange.currentQuestion = q;
  AnswerData data;
  data.success = 1;
  data.reason = "stop";
  data.answer = a;
  data.subscribe_daily_num = 99;
  exchange.ChatMainListFun(data);
}

// A new run: the stored preferences reopened and the histories loaded afresh.
void Restart() {
  platform::PrefsStore::Default().Close();
  ZarnGame::Singletons::ResetMade();
  ChatFixture::MakeManagers();
  QuestionAllData::Inst()->LoadChat_ProData();
}

using Histories = ChatFixture;

TEST_F(Histories, TwelveAnsweredQuestionsAreAllKeptAndTheOldCopyHoldsTheLastTen) {
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  exchange.m_ChatMsgDataMgr = store;
  std::vector<std::string> expected;
  for (int i = 1; i <= 12; ++i) {
    Answer(exchange, *store, "问" + std::to_string(i), "答" + std::to_string(i));
    if (i >= 3) expected.push_back("问" + std::to_string(i));
  }
  // The preference text is what an older build reads: its last ten, as it always was.
  EXPECT_THAT(StoredQuestions(Stored("CHAT_DATA_KEY")), ElementsAreArray(expected));
  EXPECT_EQ(store->GetLastQuestion()->answer, "答12");
  EXPECT_EQ(store->GetQuestionTotalCount(), 12);
  auto last = store->GetLastQuestionNum(3);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_EQ(last[0]->question, "问10") << "oldest of them first";
  EXPECT_EQ(last[2]->question, "问12");

  // A next run has the first pair still, with its answer's end.
  Restart();
  auto& conversations = QuestionAllData::Store();
  ASSERT_EQ(conversations.List("chat").size(), 1u);
  const auto messages = conversations.All(conversations.List("chat")[0].id);
  ASSERT_EQ(messages.size(), 24u);
  EXPECT_EQ(messages[0].text, "问1");
  EXPECT_EQ(messages[1].text, "答1");
  EXPECT_EQ(messages[1].reason, "stop");
  EXPECT_EQ(QuestionAllData::Inst()->GetChatQuestion().size(), 12u);
}

TEST_F(Histories, ANextRunReadsBothHistoriesBackUnchanged) {
  {
    // The inner block ends the life of these managers and exchanges before the restart, so no
    // screen of the first run survives into the second.
    auto chat = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
    ChatServerMsgMgr chatExchange(QuestionPostionEnum::chat);
    chatExchange.m_ChatMsgDataMgr = chat;
    // The texts mix quotes, a real line break and a backslash followed by the letter n. The last
    // two must stay distinct after escaping and parsing; the emoji below checks a character
    // outside the basic plane.
    Answer(chatExchange, *chat, "怎样学\"英语\"？", "多读\n多听\\n多说");
    Answer(chatExchange, *chat, "第二问 😀", "第二答");
    auto pro = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::pro);
    // The key loses the space in the title, which is why the history is later found under the
    // unspaced name.
    pro->mCurrentProModel = ChatMsgDataMgr::ProModelKey("健身 教练");
    ChatServerMsgMgr proExchange(QuestionPostionEnum::pro);
    proExchange.m_ChatMsgDataMgr = pro;
    Answer(proExchange, *pro, "新手怎么开始健身？", "从快走开始。");
  }
  // Both texts are kept for the comparison at the end. They must not be empty, or that comparison
  // would also pass when nothing had been saved.
  const std::string chatText = Stored("CHAT_DATA_KEY");
  const std::string proText = Stored("PRO_DATA_KEY");
  ASSERT_FALSE(chatText.empty());
  ASSERT_FALSE(proText.empty());

  Restart();
  const auto& chat = QuestionAllData::Inst()->GetChatQuestion();
  ASSERT_EQ(chat.size(), 2u);
  EXPECT_EQ(chat[0]->question, "怎样学\"英语\"？");
  EXPECT_EQ(chat[0]->answer, "多读\n多听\\n多说");
  EXPECT_EQ(chat[1]->question, "第二问 😀");
  auto pro = QuestionAllData::Inst()->GetProChatQuestion("健身教练");
  ASSERT_EQ(pro.size(), 1u);
  EXPECT_EQ(pro[0]->answer, "从快走开始。");

  ChatMsgDataMgr screen(QuestionPostionEnum::chat);
  screen.Init(true);
  // Two pairs make four items, since a question and its answer each take one place in the list.
  EXPECT_EQ(screen.TotalItemCount(), 4);
  // Saving what was read gives the same text: nothing was lost or reshaped.
  QuestionAllData::Inst()->SaveChatData();
  QuestionAllData::Inst()->SaveProData("健身教练");
  EXPECT_EQ(Stored("CHAT_DATA_KEY"), chatText);
  EXPECT_EQ(Stored("PRO_DATA_KEY"), proText);
}

// A store far larger than the list shows at first: the newest page, then older pages in
// front of it, each pair once, in the stored order; an answer on its way holds them back.
TEST_F(Histories, ALongStoredHistoryComesIntoTheListAPageAtATime) {
  QuestionAllData::QueueList many;
  // Two full pages and a remainder of five make the list fill in three unequal steps: a page, a
  // page, then 5 pairs.
  const int total = 2 * ChatMsgDataMgr::kHistoryPage + 5;
  for (int k = 0; k < total; ++k)
    many.push_back(std::make_shared<QuestionAppend::QuestionQueue>(
        QuestionAppend::QuestionQueue{"问" + std::to_string(k), "答" + std::to_string(k)}));
  // The text is written straight to the store, so these pairs do not pass through the answering
  // path with its bound of ten.
  ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY", QuestionAllData::WritePairs(many));
  Restart();

  ChatMsgDataMgr screen(QuestionPostionEnum::chat);
  screen.Init(true);
  // Reads the shown history from the live list on each call, starting after the preset cards and
  // stepping by two: the question at i, its answer at i + 1.
  auto questions = [&] {
    std::vector<std::string> out;
    for (int i = screen.HistoryStart(); i < screen.TotalItemCount(); i += 2) {
      EXPECT_EQ(screen.GetChatMsgByIndex(i)->mPersonId, 1);
      // The leading character takes three bytes in UTF-8, so substr(3) leaves the number: "问7"
      // gives "7", and the item after it must be "答7".
      EXPECT_EQ(screen.GetChatMsgByIndex(i + 1)->mSrtMsg, "答" + screen.GetChatMsgByIndex(i)->mSrtMsg.substr(3));
      out.push_back(screen.GetChatMsgByIndex(i)->mSrtMsg);
    }
    return out;
  };
  // The upper end is excluded: range(2, 5) gives the questions 2, 3 and 4.
  auto range = [](int from, int to) {
    std::vector<std::string> out;
    for (int k = from; k < to; ++k) out.push_back("问" + std::to_string(k));
    return out;
  };
  const int page = ChatMsgDataMgr::kHistoryPage;
  EXPECT_EQ(questions(), range(total - page, total)) << "the newest page first";
  // This counts pairs still outside the list, here page + 5, whereas AddOlderPairs returns the
  // number of list items it added, two for each pair.
  EXPECT_EQ(screen.OlderPairCount(), total - page);
  // Taken before older pages arrive, to show later that inserting them does not move the start of
  // the history.
  const int cards = screen.HistoryStart();

  // Inserting in front would shift the items behind, including the one waiting for its answer, so
  // the call adds nothing while this flag is set.
  screen.isAnswer = true;
  EXPECT_EQ(screen.AddOlderPairs(), 0) << "an answer on its way keeps every index";
  screen.isAnswer = false;
  EXPECT_EQ(screen.AddOlderPairs(), 2 * page);
  EXPECT_EQ(questions(), range(total - 2 * page, total));
  // Only five pairs are left, so the last page is short and adds ten items; the call after it
  // finds nothing and returns 0.
  EXPECT_EQ(screen.AddOlderPairs(), 2 * 5);
  EXPECT_EQ(questions(), range(0, total)) << "every pair once, oldest first";
  EXPECT_EQ(screen.AddOlderPairs(), 0);
  EXPECT_EQ(screen.HistoryStart(), cards) << "the older pages go after the preset cards";
  EXPECT_EQ(screen.GetQuestionTotalCount(), total) << "the context sees the whole history";
  EXPECT_EQ(screen.GetLastQuestion()->question, "问" + std::to_string(total - 1));

  // A history that fits one page is all there at once, as before.
  ChatMsgDataMgr expert(QuestionPostionEnum::pro);
  // The key is assigned directly, which works because this title has no white space to remove.
  expert.mCurrentProModel = "健身教练";
  (*QuestionAllData::Inst()->pro_questionQueues)["健身教练"] = {many.begin(), many.begin() + 3};
  expert.Init(false);
  EXPECT_EQ(expert.TotalItemCount(), 6);
  EXPECT_EQ(expert.OlderPairCount(), 0);
}

// The start-up loads the histories for the main chat it prepares, and sign-in loads again:
// an unchanged store keeps the very pairs the prepared screen holds. The old preference
// text is copied once: written again afterwards (it is the copy for an older build), it is
// not read again. An emptied store (the account deleted) is read anew.
TEST_F(Histories, ALoadOfAnUnchangedStoreKeepsThePairs) {
  ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY", R"([{"question":"q1","answer":"a1"}])");
  Restart();
  auto* all = QuestionAllData::Inst();
  ASSERT_EQ(all->GetChatQuestion().size(), 1u);
  const auto first = all->GetChatQuestion()[0];
  all->LoadChat_ProData();
  ASSERT_EQ(all->GetChatQuestion().size(), 1u);
  EXPECT_EQ(all->GetChatQuestion()[0], first);

  ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY", R"([{"question":"q2","answer":"a2"}])");
  Restart();
  all = QuestionAllData::Inst();
  ASSERT_EQ(all->GetChatQuestion().size(), 1u);
  EXPECT_EQ(all->GetChatQuestion()[0]->question, "q1") << "copied once, not again";

  ZarnGame::DataManager::Inst()->DeleteGameData();
  all->LoadChat_ProData();
  EXPECT_TRUE(all->GetChatQuestion().empty());

  // A pair answered and saved, then the store emptied: the next load reads the empty store.
  auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
  ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
  exchange.m_ChatMsgDataMgr = store;
  Answer(exchange, *store, "问", "答");
  ASSERT_EQ(all->GetChatQuestion().size(), 1u);
  ZarnGame::DataManager::Inst()->DeleteGameData();
  all->LoadChat_ProData();
  EXPECT_TRUE(all->GetChatQuestion().empty());
}

TEST_F(Histories, UnreadableStoredTextsStartEmptyAndAreOverwritten) {
  struct Case {
    const char* chat;
    const char* pro;
  } cases[] = {
      {"{not json", "[1,2"},
      {"{\"question\":\"q\"}", "[]"},  // valid JSON of the wrong shape
      {"\"text\"", "42"},
  };
  int run = 0;
  // Each case a device of its own: the old texts are copied on a first start only.
  auto freshDevice = [&] {
    platform::PrefsStore::Default().Close();
    platform::SetPersistentDataPath((dataDir / ("device" + std::to_string(++run))).string());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chat);
    freshDevice();
    ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY", c.chat);
    ZarnGame::DataManager::Inst()->SaveStringValue("PRO_DATA_KEY", c.pro);
    Restart();
    EXPECT_TRUE(QuestionAllData::Inst()->GetChatQuestion().empty());
    EXPECT_TRUE(QuestionAllData::Inst()->GetProChatQuestion().empty());

    auto store = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::chat);
    ChatServerMsgMgr exchange(QuestionPostionEnum::chat);
    exchange.m_ChatMsgDataMgr = store;
    Answer(exchange, *store, "问", "答");
    EXPECT_THAT(StoredQuestions(Stored("CHAT_DATA_KEY")), ElementsAre("问"));
  }
  // Entries of the wrong kind inside a good list are skipped, values read as text.
  freshDevice();
  ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY",
                                                 R"([{"question":"a","answer":"b"},7,{"question":3}])");
  Restart();
  const auto& chat = QuestionAllData::Inst()->GetChatQuestion();
  ASSERT_EQ(chat.size(), 2u);
  EXPECT_EQ(chat[1]->question, "3");
  EXPECT_EQ(chat[1]->answer, "");
}

TEST_F(Histories, ExpertTitlesThatDifferOnlyInWhiteSpaceShareOneHistory) {
  auto spaced = std::make_shared<ChatMsgDataMgr>(QuestionPostionEnum::pro);
  // The title carries an inner space and a trailing tab; both must vanish for the key to equal
  // that of the plain title below.
  spaced->mCurrentProModel = ChatMsgDataMgr::ProModelKey("心理 咨询师\t");
  ChatServerMsgMgr exchange(QuestionPostionEnum::pro);
  exchange.m_ChatMsgDataMgr = spaced;
  Answer(exchange, *spaced, "最近压力很大", "慢慢说。");

  ChatMsgDataMgr plain(QuestionPostionEnum::pro);
  plain.mCurrentProModel = ChatMsgDataMgr::ProModelKey("心理咨询师");
  // The count is right before Init, so it comes from the shared history and not from the items on
  // this screen.
  EXPECT_EQ(plain.GetQuestionTotalCount(), 1);
  plain.Init(false);
  ASSERT_EQ(plain.TotalItemCount(), 2);
  EXPECT_EQ(plain.GetChatMsgByIndex(1)->mSrtMsg, "慢慢说。");

  ChatMsgDataMgr other(QuestionPostionEnum::pro);
  other.mCurrentProModel = ChatMsgDataMgr::ProModelKey("健身教练");
  EXPECT_EQ(other.GetQuestionTotalCount(), 0);
}

TEST_F(Histories, AnExpertAnswerWithNoExpertShownIsNotSaved) {
  ChatMsgDataMgr closed(QuestionPostionEnum::pro);
  // With mCurrentProModel left unset there is no expert to file the pair under, so it must reach
  // neither the loaded histories nor the stored text.
  closed.AddQueueQuestion(std::make_shared<QuestionAppend::QuestionQueue>(QuestionAppend::QuestionQueue{"q", "a"}));
  EXPECT_TRUE(QuestionAllData::Inst()->GetProChatQuestion().empty());
  EXPECT_EQ(Stored("PRO_DATA_KEY"), "");
}

TEST_F(Histories, TheContextNeverHoldsMoreThanThreeEntries) {
  // Both modes take the same calls, expert name included, and must give the same result.
  for (auto mode : {QuestionPostionEnum::chat, QuestionPostionEnum::pro}) {
    SCOPED_TRACE(QuestionPostionName(mode));
    QuestionAppend context(mode);
    context.AddQuestion("user", "一", "专家");
    context.AddQuestion("assistant", "二", "专家");
    context.AddQuestion("user", "三", "专家");
    context.AddQuestion("assistant", "四", "专家");
    // Four entries went in, so the oldest is pushed out even though that leaves the context
    // opening with an assistant entry. The written form is an array of one-key objects, role to
    // text, oldest first.
    EXPECT_EQ(context.GetCurrentContnet("专家"),
              ZarnGame::JsonText::Write(
                  nlohmann::ordered_json::parse(R"([{"assistant":"二"},{"user":"三"},{"assistant":"四"}])")));
    const auto* entries = context.ContextOf("专家");
    ASSERT_NE(entries, nullptr);
    EXPECT_THAT(*entries, ElementsAre(QuestionAppend::QuestionEntry{"assistant", "二"},
                                      QuestionAppend::QuestionEntry{"user", "三"},
                                      QuestionAppend::QuestionEntry{"assistant", "四"}));
    context.ClearAllQuestion();
    // A cleared context is still written as a valid empty array.
    EXPECT_EQ(context.GetCurrentContnet("专家"), "[]");
  }
}

// A search hit far back in a long conversation opens the main chat there: the list starts
// at the hit's pair and goes on to the newest; older pairs still come a page at a time.
TEST_F(Histories, AHitOpensItsConversationAtItsMessage) {
  QuestionAllData::QueueList many;
  for (int k = 0; k < 45; ++k)
    many.push_back(std::make_shared<QuestionAppend::QuestionQueue>(
        QuestionAppend::QuestionQueue{"问" + std::to_string(k), "答" + std::to_string(k) + (k == 3 ? "红烧肉做法" : "")}));
  ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY", QuestionAllData::WritePairs(many));
  Restart();
  auto& store = QuestionAllData::Store();
  const auto hits = store.Search("红烧肉");
  ASSERT_EQ(hits.size(), 1u);
  // Another conversation is shown meanwhile.
  QuestionAllData::Inst()->NewChat();
  const int pair = QuestionAllData::Inst()->OpenChat(hits[0].conversation, hits[0].message);
  ASSERT_EQ(pair, 0) << "the history starts at the hit's pair";
  EXPECT_EQ(QuestionAllData::Inst()->GetChatQuestion().size(), 42u);

  ChatMsgDataMgr screen(QuestionPostionEnum::chat);
  screen.mShowFromPair = pair;
  screen.Init(true);
  EXPECT_EQ(screen.GetChatMsgByIndex(screen.HistoryStart())->mSrtMsg, "问3");
  EXPECT_EQ(screen.GetChatMsgByIndex(screen.TotalItemCount() - 1)->mSrtMsg, "答44");
  EXPECT_EQ(screen.OlderPairCount(), 3);
  EXPECT_EQ(screen.AddOlderPairs(), 6);
  EXPECT_EQ(screen.GetChatMsgByIndex(screen.HistoryStart())->mSrtMsg, "问0");
  // The next question goes on in that conversation.
  EXPECT_EQ(QuestionAllData::Inst()->ConversationOf(QuestionPostionEnum::chat, ""), hits[0].conversation);
}

}  // namespace
}  // namespace chat_test
