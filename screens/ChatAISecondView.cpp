/*
 * Runs one creation screen: it checks a word count and a description, sends them as one exchange
 * and shows the text that comes back. Both the generate and the regenerate button end in Generate,
 * which remembers the request before starting the exchange. The end of the exchange arrives in
 * OnOutcome, and an answer goes on to ServerMsg, which displays and stores it. ShowStored feeds an
 * earlier result through the same ServerMsg without storing it again. The remembered request and
 * the conversation id link these steps, and OnShow resets them.
 */
#include "screens/ChatAISecondView.h"

#include "app/Global.h"
#include "chat/AnswerTexts.h"
#include "chat/QuestionAllData.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/Awaitables.h"
#include "screens/ChatAITool.h"
#include "screens/ShareTool.h"
#include "support/ExtendUtil.h"
#include "support/Log.h"
#include "support/StringExtends.h"
#include "support/TextFormat.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

namespace {

// A creation request as its conversation keeps it.
std::string StoredRequest(const std::string& content, const std::string& count) { return content + "（" + count + "字）"; }

}  // namespace

void ChatAISecondView::InitChild() {
  InitComponent();
  InitFun();
  SetCloseBtnListener(platform::ui::Button());
}

void ChatAISecondView::InitComponent() {
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  m_NumInput_InputField = platform::ui::InputField::Of(node("bg/Middle/NumParent/NumInput"));
  m_contentTitle_Text = platform::ui::TextElement::Of(node("bg/Middle/ConentParent/contentTitle"));
  m_CopyBtn_Button = button("bg/bottom/Content/CopyBtn");
  m_generatorBtn_Button = button("bg/bottom/generatorBtn");
  m_contentInput_InputField = platform::ui::InputField::Of(node("bg/Middle/ConentParent/contentInput"));
  m_generatorContent_Text = platform::ui::TextElement::Of(
      node("bg/bottom/Content/contentScrollViewRoot/Viewport/Content/generatorContent"));
  m_generatorBtn_Object = node("bg/bottom/generatorBtn");
  m_Content_Object = node("bg/bottom/Content");
  m_Content_RectTransform = node("bg/bottom/Content/contentScrollViewRoot/Viewport/Content");
  m_ShareBtn_Button = button("bg/bottom/Content/ShareBtn");
  m_RegenBtn_Button = button("bg/bottom/Content/RegenBtn");
  m_ExitBtn_Button = button("bg/Top/titleBg/ExitBtn");
  m_Title_Text = platform::ui::TextElement::Of(node("bg/Top/titleBg/Title"));
}

void ChatAISecondView::InitFun() {
  auto self = SelfHandle<ChatAISecondView>();
  chatMsgDataMgr = std::make_shared<::ChatMsgDataMgr>(QuestionPostionEnum::content);
  chatServerMsgMgr = std::make_shared<::ChatServerMsgMgr>(QuestionPostionEnum::content);
  // The manager gets a plain pointer to this view, so the destructor has to take it back.
  chatServerMsgMgr->SetListener(this);

  auto bind = [self](const platform::ui::Button& b, void (ChatAISecondView::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (ChatAISecondView* v = self.Get()) (v->*fn)();
    });
  };
  bind(m_CopyBtn_Button, &ChatAISecondView::OnCopyFun);
  bind(m_ShareBtn_Button, &ChatAISecondView::OnShareFun);
  bind(m_RegenBtn_Button, &ChatAISecondView::OnRegenerateFun);
  bind(m_ExitBtn_Button, &ChatAISecondView::OnExitFun);
  bind(m_generatorBtn_Button, &ChatAISecondView::OnGeneratorFun);

  m_generatorContent_Text.SetText("");
  if (m_NumInput_InputField) {
    m_NumInput_InputField.SetContentType(platform::ui::InputContentType::IntegerNumber);
    // Nine digits give at most 999999999, which fits a 32-bit int; ten digits could exceed its
    // maximum of 2147483647.
    m_NumInput_InputField.SetCharacterLimit(kCountDigits);
  }
}

ChatAISecondView::~ChatAISecondView() {
  // The manager is shared and may live longer than the view; without this it could report an
  // outcome to a destroyed listener. It is null if InitFun never ran.
  if (chatServerMsgMgr) chatServerMsgMgr->SetListener(nullptr);
}

void ChatAISecondView::Show(const std::any& data) {
  OnShow(data);
  auto self = SelfHandle<ChatAISecondView>();
  // The end path leads to the same exit as the button, so it too is refused while a generation
  // runs. Hide removes it again.
  Global::SetEndPath([self] {
    if (ChatAISecondView* v = self.Get()) v->OnExitFun();
  });
}

void ChatAISecondView::Hide(const std::any& data) {
  OnHide(data);
  Global::SetEndPath(nullptr);
}

void ChatAISecondView::OnShow(const std::any& data) {
  // The pointer form of any_cast gives null for another type instead of throwing. The caller must
  // pass exactly a shared_ptr to ItemData, and one that is not null.
  if (const auto* item = std::any_cast<std::shared_ptr<GridDataSourceMgr::ItemData>>(&data); item && *item)
    itemData = *item;
  else
    Log::E("ChatAISecondView: opened without a template");
  m_Conversation.chatId = ChatServerMsgMgr::NewChatID();
  if (itemData) {
    m_Conversation.modelId = std::to_string(itemData->id);
    m_Conversation.roleId = std::to_string(itemData->chat_role_id);
    m_Title_Text.SetText(itemData->title);
    m_contentTitle_Text.SetText(itemData->example_title);
    m_contentInput_InputField.SetPlaceholder(itemData->example_content);
    m_NumInput_InputField.SetPlaceholder(Format(kCountPlaceholder, itemData->token_limit));
  }
  m_NumInput_InputField.SetText("");
  m_contentInput_InputField.SetText("");
  m_creation = 0;
  // An empty remembered description is what makes OnRegenerateFun refuse until something has been
  // asked or a stored result is shown.
  m_askedContent.clear();
  ClearResult();
}

void ChatAISecondView::OnHide(const std::any& /*data*/) { ClearResult(); }

void ChatAISecondView::ClearResult() {
  m_generatorContent_Text.SetText("");
  // An emptied result panel is not shown: the generate button takes its place again.
  m_Content_Object.SetActive(false);
  m_generatorBtn_Object.SetActive(true);
}

std::string ChatAISecondView::CheckInput(const std::string& count, const std::string& content,
                                         const GridDataSourceMgr::ItemData& item) {
  if (count.empty()) return kNoCountTip;
  // Trimming serves this test only; the description is sent as it was typed.
  if (StringExtends::TrimExtend(content).empty()) return std::string(kNoContentTip) + item.example_title;
  const int words = ExtendUtil::ToInt(count);
  if (words < kMinWords) return kTooFewTip;
  // The limit itself is already too many: with a token_limit of 800, counts from 10 to 799 pass
  // and 800 is refused.
  if (words >= item.token_limit) return kTooManyTip;
  return {};
}

void ChatAISecondView::OnGeneratorFun() {
  // The template is tested first because Generate dereferences it, and because Busy is no silent
  // test: it shows the waiting tip.
  if (!itemData || Busy()) return;
  Generate(m_NumInput_InputField.Text(), m_contentInput_InputField.Text());
}

void ChatAISecondView::OnRegenerateFun() {
  if (!itemData || Busy() || m_askedContent.empty()) return;
  // Takes the remembered request, not the input fields, so edits made since the last request have
  // no effect here.
  Generate(m_askedCount, m_askedContent);
}

void ChatAISecondView::Generate(const std::string& count, const std::string& content) {
  if (const std::string tip = CheckInput(count, content, *itemData); !tip.empty()) {
    UIManager::Inst()->ShowTip(tip, 2.5f);
    return;
  }
  if (m_Conversation.chatId.empty()) m_Conversation.chatId = ChatServerMsgMgr::NewChatID();
  // Remembered before the exchange starts, because ServerMsg stores the answer together with these
  // two values. On a regeneration the arguments refer to these same members, and assigning a
  // string to itself leaves it unchanged.
  m_askedCount = count;
  m_askedContent = content;
  auto self = SelfHandle<ChatAISecondView>();
  // The hooks for the callback and the error are empty in this view; the result comes through
  // OnOutcome. The last hook leaves the screen.
  platform::Spawn(chatServerMsgMgr->Chat(
      content, chatServerMsgMgr->PreAnswerOf(m_Conversation, ExtendUtil::ToInt(count)),
      [self] {
        if (ChatAISecondView* v = self.Get()) v->CallBackFun();
      },
      chatMsgDataMgr,
      [self](ZarnGame::HttpCallBackArgs* args) {
        if (ChatAISecondView* v = self.Get()) v->ErrorCallBack(args);
      },
      [self] {
        if (ChatAISecondView* v = self.Get()) v->OnExitFun();
      }));
}

void ChatAISecondView::OnOutcome(const ExchangeOutcome& outcome) {
  using Kind = ExchangeOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Answered:
      if (!outcome.text.empty()) {
        // No HideAwait here: ServerMsg takes the overlay away itself once the text is laid out.
        platform::Spawn(ServerMsg(SelfHandle<ChatAISecondView>(), outcome.text));
        return;
      }
      UIManager::Inst()->ShowTipDebug(kEmptyAnswerTip, 2.5f);
      UIManager::Inst()->ShowTip(AnswerTexts::ServerFailure, 2.5f);
      HideAwait();
      return;
    case Kind::Refused:
      // Without an allowance nothing was asked: the membership view opens instead.
      if (outcome.refusal == ExchangeOutcome::Refusal::NoAllowance) return;
      // The verdict is news the user must read.
      HideAwait();
      UIManager::Inst()->ShowTip(outcome.text, 2.5f);
      return;
    case Kind::TimedOut:
      UIManager::Inst()->ShowTip(outcome.text, 2.5f);
      HideAwait();
      return;
    case Kind::Failed:
      HideAwait();
      // The exchange may have told it already (no verdict came).
      if (!UIManager::Inst()->IsTipShowing(outcome.text)) UIManager::Inst()->ShowTip(outcome.text, 2.5f);
      return;
  }
}

// A static coroutine that takes its handle and text by value, since both must last across the wait
// while the view may not. SaveCreation gets the current conversation id and returns the one to use
// next, so a first result starts from 0 and later ones follow in the same conversation.
platform::Task<> ChatAISecondView::ServerMsg(platform::Handle<ChatAISecondView> self, std::string answer, bool keep) {
  ChatAISecondView* v = self.Get();
  if (!v) co_return;
  v->m_generatorBtn_Object.SetActive(false);
  v->m_Content_Object.SetActive(true);
  v->m_generatorContent_Text.SetText(answer);
  // Kept as a conversation of its template: each result of this visit a pair of it.
  if (v->itemData && keep)
    v->m_creation = QuestionAllData::Inst()->SaveCreation(v->m_creation, std::to_string(v->itemData->id),
                                                          v->itemData->title,
                                                          StoredRequest(v->m_askedContent, v->m_askedCount), answer);
  // The height of the new text is read only after the frame has ended, when it has been laid out.
  // Storing comes before this wait, so a result is kept even if the view goes away during it.
  co_await platform::EndOfFrame();
  // The pointer from before the wait may be stale, so the handle is asked again.
  v = self.Get();
  if (!v) co_return;
  // The whole text can be scrolled to: the content is as high as the laid-out text.
  platform::ui::Node text = v->m_generatorContent_Text.node();
  platform::ui::ScrollArea scroll = platform::ui::ScrollArea::Of(v->m_Content_RectTransform.Parent());
  if (text && scroll) {
    scroll.SetContentHeight(v->m_generatorContent_Text.PreferredHeight());
    scroll.ScrollToTop();
  }
  HideAwait();
}

// Call this after the view has been shown: OnShow would reset the conversation, the remembered
// request and both inputs set here.
void ChatAISecondView::ShowStored(int64_t conversation, int64_t at) {
  auto& store = QuestionAllData::Store();
  const auto pairs = at == 0 ? store.Pairs(conversation, 1) : store.PairsFrom(conversation, at);
  // Without a pair, or with a pair that has no answer, the screen stays as it is.
  if (pairs.empty() || !pairs.front().answer) return;
  const auto& pair = at == 0 ? pairs.back() : pairs.front();
  // The request as it was stored: the description, then the word count in brackets.
  std::string content = pair.question.text;
  std::string count;
  const std::string close = "字）", open = "（";
  // The last opening bracket is searched, so brackets inside the description stay part of it. A
  // text that lacks the expected ending is taken whole as the description, with an empty count.
  if (const size_t o = content.rfind(open); o != std::string::npos && content.size() >= close.size() &&
                                            content.compare(content.size() - close.size(), close.size(), close) == 0) {
    // Offsets are in bytes. For 秋天（300字） in UTF-8 the size is 18, o is 6, the opening bracket
    // takes 3 and the ending 6: the count is the 18 - 6 - 6 - 3 = 3 bytes from 9, and the
    // description keeps the first 6.
    count = content.substr(o + open.size(), content.size() - close.size() - o - open.size());
    content.resize(o);
  }
  m_creation = conversation;
  m_askedContent = content;
  m_askedCount = count;
  m_NumInput_InputField.SetText(count);
  m_contentInput_InputField.SetText(content);
  // Passes false for keep because this pair is already in the store; keeping it would add it a
  // second time.
  platform::Spawn(ServerMsg(SelfHandle<ChatAISecondView>(), pair.answer->text, false));
}

void ChatAISecondView::OnCopyFun() { ChatAITool::OnClickCopyText(m_generatorContent_Text.Text()); }

void ChatAISecondView::OnShareFun() { ShareTool::ShareText(m_generatorContent_Text.Text()); }

bool ChatAISecondView::Busy() const {
  if (!AwaitsAnswer()) return false;
  UIManager::Inst()->ShowTip(kWaitTip, 2.5f);
  return true;
}

void ChatAISecondView::OnExitFun() {
  if (Busy()) return;
  UIManager::Inst()->ShowView(ChatAIMainMidViewExtend::PATH);
}

void ChatAISecondView::HideAwait() {
  // Only the overlay: a view that has come over it on its layer (a server pop-up) stays.
  UIManager* ui = UIManager::Inst();
  if (ui->OpenPathOf(ui->GetLayer(AwaitViewExtend::PATH)) == AwaitViewExtend::PATH) ui->HideView(AwaitViewExtend::PATH);
}

}  // namespace ZarnGame::UI
