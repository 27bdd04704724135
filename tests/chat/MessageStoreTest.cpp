// The message store of a chat screen: rebuilding from cards and history, appending
// questions with and without placeholders, bounds, and the context operations per mode.
#include <gmock/gmock.h>

#include "ChatFixture.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/CheckChatMgr.h"
#include "chat/QuestionAllData.h"
#include "app/DataManager.h"

namespace chat_test {
namespace {

using ::testing::ElementsAre;

// mSrtMsg stays unset: Init() takes the shown text from the record's question and mAnswerMsg from
// its answer. The Button type and person 0 mark it as a card on the answering side.
std::shared_ptr<ChatMsg> Card(const std::string& question, const std::string& answer) {
  auto card = std::make_shared<ChatMsg>();
  card->isGetServerMsg = true;
  card->localData = true;
  card->mPersonId = 0;
  card->mMsgType = MsgTypeEnum::Button;
  card->localPreAnswer->question = question;
  card->localPreAnswer->answer = answer;
  return card;
}

QuestionAppend::QuestionQueuePtr Pair(const std::string& q, const std::string& a) {
  return std::make_shared<QuestionAppend::QuestionQueue>(QuestionAppend::QuestionQueue{q, a});
}

// Gives the shown texts in list order, so a single ElementsAre checks content, order and count
// together.
std::vector<std::string> Texts(const ChatMsgDataMgr& store) {
  std::vector<std::string> out;
  for (const auto& m : store.mChatMsgList) out.push_back(m->mSrtMsg);
  return out;
}

using MessageStore = ChatFixture;

TEST_F(MessageStore, MainChatStartsWithCardsThenSavedPairs) {
  // The cards are static and the history belongs to a singleton, so both must be filled before
  // Init() builds the list from them.
  ChatMsgDataMgr::mChat_ChatMsgList = {Card("卡一", "答一"), Card("卡二", "答二"), Card("卡三", "答三")};
  auto* all = QuestionAllData::Inst();
  all->chat_questionQueues->push_back(Pair("问一", "回一"));
  all->chat_questionQueues->push_back(Pair("问二", "回二"));

  ChatMsgDataMgr store(QuestionPostionEnum::chat);
  store.Init(true);

  // Three cards plus two pairs of two messages make seven. Index 3 is therefore the first saved
  // question and index 4 its answer.
  EXPECT_THAT(Texts(store), ElementsAre("卡一", "卡二", "卡三", "问一", "回一", "问二", "回二"));
  const auto& card = *store.GetChatMsgByIndex(0);
  EXPECT_EQ(card.mMsgType, MsgTypeEnum::Button);
  EXPECT_EQ(card.mAnswerMsg, "答一");
  EXPECT_TRUE(card.localData);
  // The pointers are compared, not the contents: a change to the record through the store's
  // message would also show in the static card.
  EXPECT_EQ(card.localPreAnswer, ChatMsgDataMgr::mChat_ChatMsgList[0]->localPreAnswer) << "copies share the card's record";
  const auto& answer = *store.GetChatMsgByIndex(4);
  EXPECT_EQ(answer.mPersonId, 0);
  EXPECT_TRUE(answer.isGetServerMsg) << "history is shown at once, not typed";
  EXPECT_EQ(answer.localPreAnswer->answer, "回一");
  EXPECT_EQ(store.GetChatMsgByIndex(3)->localPreAnswer->question, "问一");
  ASSERT_NE(store.GetPersonInfo(0), nullptr);
  EXPECT_EQ(store.GetPersonInfo(0)->mHeadIcon, "grid_pencil_128_g8");
  EXPECT_EQ(store.GetPersonInfo(1)->mHeadIcon, "grid_pencil_128_g5");
  // Only two persons exist, 0 for the answering side and 1 for the user; other ids give null.
  EXPECT_EQ(store.GetPersonInfo(2), nullptr);

  // The main chat's history is still filled at this point, so an empty list also shows that the
  // expert store does not pick it up.
  ChatMsgDataMgr expert(QuestionPostionEnum::pro);
  expert.Init(false);
  EXPECT_EQ(expert.TotalItemCount(), 0) << "no cards and no expert key: nothing";
}

TEST_F(MessageStore, QuestionGetsAPlaceholderOnlyWhileQuestionsAreLeftOrTheAnswerIsLocal) {
  struct Case {
    int dailyNum;
    bool local;
    int messages;
  } cases[] = {
      {0, false, 1},  // only a video can earn the next answer
      {5, false, 2},
      {-1, false, 2},  // unlimited
      {0, true, 2},    // a local answer needs no allowance
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "daily " << c.dailyNum << " local " << c.local);
    CheckChatMgr::Subscribe_Daily_Num = c.dailyNum;
    // A fresh store for each round keeps the count free of earlier messages.
    ChatMsgDataMgr store(QuestionPostionEnum::chat);
    store.AddMessage("你好", c.local, nullptr);
    ASSERT_EQ(store.TotalItemCount(), c.messages);
    EXPECT_EQ(store.GetChatMsgByIndex(0)->mPersonId, 1);
    if (c.messages == 2) {
      // The lone dot is the text a placeholder carries until the answer replaces it.
      EXPECT_EQ(store.GetChatMsgByIndex(1)->mSrtMsg, ".");
      EXPECT_EQ(store.GetChatMsgByIndex(1)->mPersonId, 0);
    }
  }
}

TEST_F(MessageStore, AskingACardAppendsItsQuestionAndALocalPlaceholder) {
  // With no questions left, the placeholder can only come from the local flag passed below.
  CheckChatMgr::Subscribe_Daily_Num = 0;
  auto card = Card("帮我规划一次旅行", "好的！\n告诉我目的地。");
  ChatMsgDataMgr store(QuestionPostionEnum::chat);
  store.AddMessage(card->localPreAnswer->question, true, card);

  ASSERT_EQ(store.TotalItemCount(), 2);
  const auto& question = *store.GetChatMsgByIndex(0);
  const auto& placeholder = *store.GetChatMsgByIndex(1);
  EXPECT_EQ(question.mSrtMsg, "帮我规划一次旅行");
  EXPECT_EQ(question.mPersonId, 1);
  EXPECT_EQ(placeholder.mSrtMsg, ".");
  EXPECT_EQ(placeholder.mPersonId, 0);
  EXPECT_EQ(placeholder.localPreAnswer->answer, "好的！\n告诉我目的地。");
  // Both messages are plain text, although the card itself is a Button, and both already carry
  // Stop, so neither would lead to an offer to continue.
  for (const auto* m : {&question, &placeholder}) {
    EXPECT_TRUE(m->localData);
    EXPECT_EQ(m->mReason, AnswerReasonEnum::Stop);
    EXPECT_EQ(m->mMsgType, MsgTypeEnum::Str);
  }
  // Because the record is a separate copy, later changes to the placeholder's record cannot alter
  // the card.
  EXPECT_NE(placeholder.localPreAnswer, card->localPreAnswer) << "the placeholder has its own record";
}

TEST_F(MessageStore, IndexesOutsideTheListReadNothingAndChangeNothing) {
  CheckChatMgr::Subscribe_Daily_Num = 5;
  ChatMsgDataMgr store(QuestionPostionEnum::chat);
  store.AddMessage("问", false, nullptr);
  // The store holds two messages, so the indexes tried are -1, 2 and 1000: just before the list,
  // just past its end, and far outside.
  for (int index : {-1, store.TotalItemCount(), 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(store.GetChatMsgByIndex(index), nullptr);
    store.RefreshMsg("改", index);
    store.RefreshGetServer(true, index);
    store.RefreshComplete(true, index);
    store.StopItemPrintTask(index);
  }
  EXPECT_THAT(Texts(store), ElementsAre("问", "."));
  for (const auto& m : store.mChatMsgList) {
    EXPECT_FALSE(m->isGetServerMsg);
    EXPECT_FALSE(m->complete);
    EXPECT_FALSE(m->m_Stop);
  }
  // The same setters are now used on valid messages, which shows that the calls above were ignored
  // for their index and not because they do nothing.
  store.RefreshMsg("答", 1);
  store.StopAllItemPrintTask();
  EXPECT_EQ(store.GetChatMsgByIndex(1)->mSrtMsg, "答");
  EXPECT_TRUE(store.GetChatMsgByIndex(0)->m_Stop);

  // The flag is raised by hand first, so that its being false afterwards is the work of the
  // refresh, which also empties the list.
  store.isAnswer = true;
  store.RefreshChatDataSource();
  EXPECT_EQ(store.TotalItemCount(), 0);
  EXPECT_FALSE(store.isAnswer);
}

TEST_F(MessageStore, CreationModeKeepsNoContext) {
  // One pair is put into the main history beforehand, so that reading from it or adding to it in
  // this mode would show up in the results below.
  QuestionAllData::Inst()->chat_questionQueues->push_back(Pair("问", "答"));
  ChatMsgDataMgr store(QuestionPostionEnum::content);
  store.AddQuestionContent("user", "问");
  // If this pair were kept anywhere, the count would be 1, the main queue would hold two, or the
  // history key would no longer be empty.
  store.AddQueueQuestion(Pair("新", "新答"));
  EXPECT_EQ(store.GetLastQuestion(), nullptr);
  EXPECT_TRUE(store.GetLastQuestionNum(1).empty());
  EXPECT_EQ(store.GetQuestionTotalCount(), 0);
  EXPECT_EQ(store.GetQuestionContent(), "");
  store.AddLocalData();
  EXPECT_EQ(store.TotalItemCount(), 0);
  EXPECT_EQ(QuestionAllData::Inst()->chat_questionQueues->size(), 1u) << "the main chat history is untouched";
  EXPECT_EQ(ZarnGame::DataManager::Inst()->GetStringValue("CHAT_DATA_KEY", ""), "");
}

TEST_F(MessageStore, ContinueOfferOnlyWhileNoAnswerIsUnderWay) {
  ChatMsgDataMgr store(QuestionPostionEnum::chat);
  struct Case {
    AnswerReasonEnum last;
    bool answering;
    bool offered;
  } cases[] = {
      {AnswerReasonEnum::Length, false, true},
      {AnswerReasonEnum::Length, true, false},  // the next answer is being typed
      {AnswerReasonEnum::Stop, false, false},
      {AnswerReasonEnum::NONE, false, false},
  };
  for (const auto& c : cases) {
    // The answer depends on these two fields alone, and both are overwritten in every round, so
    // one store serves all cases. Only Length with no answer under way gives true.
    store.currentAnswerType = c.last;
    store.isAnswer = c.answering;
    EXPECT_EQ(store.CheckCurrentAnswerType(), c.offered) << static_cast<int>(c.last) << " " << c.answering;
  }
}

}  // namespace
}  // namespace chat_test
