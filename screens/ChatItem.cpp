/*
 * Draws one row of the chat list, either a text bubble or a suggestion card, and runs the answer
 * shown in it. Attach prepares a list row and binds a message; SetItemData passes it to
 * ChatItemExtend, which draws finished messages at once and starts one SetChatMessage task for a
 * pending answer. That task waits for the text, types it through OneByOneShowFont and ShowTyped,
 * and tells the screen each stage. Rows get rebound while tasks run, so tasks write to the store
 * and the message, and touch the row only while it still shows that message. The store's isAnswer
 * flag locks cards and expanding until the answer ends.
 */
#include "screens/ChatItem.h"

#include <algorithm>
#include <cmath>

#include "account/WXLoginInfoBD.h"
#include "chat/AnswerTexts.h"
#include "chat/QuestionAllData.h"
#include "chat/SpriteWWWUtil.h"
#include "platform/core/Engine.h"
#include "platform/ui/Speech.h"
#include "screens/ChatAITool.h"
#include "screens/ChatScreen.h"
#include "screens/ShareTool.h"
#include "support/Log.h"
#include "support/TextFormat.h"
#include "support/Utf16.h"
#include "support/WaitForSecondsUtil.h"
#include "ui/ButtonAction.h"
#include "ui/ButtonAniUtils.h"
#include "ui/UIManager.h"

using platform::ui::Axis;
using platform::ui::FitMode;
using platform::ui::Node;
using platform::ui::Vec2;
using ChatMsgPtr = ChatMsgDataMgr::ChatMsgPtr;

namespace {
// A missing node measures 0, so the size sums below still work when a layout lacks an element.
float Height(const Node& n) { return n ? n.Size().y : 0; }
float Width(const Node& n) { return n ? n.Size().x : 0; }
}  // namespace

// ---------------------------------------------------------------- ChatItem

Node ChatItem::Root() const { return gameObject() ? Node::Of(gameObject()) : Node(); }

// Changes the node alone. Code that resizes a row already in the list must also call the list's
// OnItemSizeChanged, as Update, OnExpandBtnClicked and ShowTyped do, or the neighbouring rows keep
// their old places.
void ChatItem::SetItemHeight(float h) const { Root().SetSizeWithCurrentAnchors(Axis::Vertical, h); }

// The paths start at the row's root and must match the node names in its layout; renaming a node
// there breaks the lookup at run time, not at compile time.
void ChatItem::WireElements() {
  Node root = Root();
  auto find = [&root](const char* path) { return root.Find(path); };
  mMsgRoot = find("MsgRoot");
  mMsgRootRect = mMsgRoot;
  mItemBg = platform::ui::ImageElement::Of(find("MsgRoot/ItemBg"));
  mArrow = platform::ui::ImageElement::Of(find("MsgRoot/Arrow"));
  mMsgText = platform::ui::TextElement::Of(find("MsgRoot/MsgText"));
  mMsgPic = platform::ui::ImageElement::Of(find("MsgRoot/MsgPic"));
  mExpandOpen = find("MsgRoot/ExpandOpen");
  mExpandOpenRect = mExpandOpen;
  mExpandClose = find("MsgRoot/ExpandClose");
  mVoiceBtn = platform::ui::Button::Of(find("MsgRoot/ExpandOpen/VoiceBtn"));
  mCopyBtn = platform::ui::Button::Of(find("MsgRoot/ExpandOpen/CopyBtn"));
  mShareBtn = platform::ui::Button::Of(find("MsgRoot/ExpandOpen/ShareBtn"));
  mContinueBtn = platform::ui::Button::Of(find("MsgRoot/ExpandOpen/ContinueBtn"));
  mRegenBtn = platform::ui::Button::Of(find("MsgRoot/ExpandOpen/RegenBtn"));
  mIcon = platform::ui::ImageElement::Of(find("Icon"));
  mIndexText = platform::ui::TextElement::Of(find("IndexText"));
  mBtnBgRoot = find("BtnBgRoot");
  mBtnTitleIconBg = platform::ui::ImageElement::Of(find("BtnBgRoot/TitleIconBg"));
  mBtnTitleIcon = platform::ui::ImageElement::Of(find("BtnBgRoot/TitleIconBg/TitleIcon"));
  mBtnTitle = platform::ui::TextElement::Of(find("BtnBgRoot/BtnTitle"));
  mDesBtnParent = find("BtnBgRoot/DesBtnParent");
  mDesBtn = platform::ui::Button::Of(find("BtnBgRoot/DesBtnParent/DesBtn"));
  mBtnDesTex = platform::ui::TextElement::Of(find("BtnBgRoot/DesBtnParent/DesBtn/BtnDesTex"));
  mBtnClickImg = find("BtnBgRoot/DesBtnParent/DesBtn/BtnClickImg");
}

// Reuses the row's ChatItem when it has one, sets it up once, and binds the message on each call.
// A row without an object gives back an empty item.
platform::ui::ListItem ChatItem::Attach(platform::ui::ListView& listView, platform::ui::ListItem item,
                                       const ::ChatMsgDataMgr::ChatMsgPtr& msg, int index,
                                       ZarnGame::UI::ChatScreen& screen) {
  platform::GameObject* object = item.node().Object();
  if (!object) return {};
  ChatItem* chatItem = object->GetComponent<ChatItem>();
  if (!chatItem) chatItem = object->AddComponent<ChatItem>();
  // Both tests are needed: the list may count the row as set up while its ChatItem was only just
  // added and has no elements or buttons yet.
  if (!item.IsInitHandlerCalled() || !chatItem->Initialised()) {
    ButtonAniUtils* ani = object->GetComponent<ButtonAniUtils>();
    if (!ani) ani = object->AddComponent<ButtonAniUtils>();
    item.SetInitHandlerCalled(true);
    chatItem->Init(screen, ani, screen.m_ChatScrollView_RectTransform.Size().x);
  }
  chatItem->SetItemData(listView, msg, index);
  return item;
}

// One-time setup of a row. WireElements must come first, because the text's line height and the
// button bindings further down use the nodes it finds.
void ChatItem::Init(ZarnGame::UI::ChatScreen& screen, ButtonAniUtils* button, float btnWidth) {
  Node root = Root();
  WireElements();
  for (const Node& child : root.Children()) child.SetAnchoredPosition({child.AnchoredPosition().x, -MoveY});
  mChatMsgDataMgr = screen.ChatMsgDataMgr();
  mChatServerMsgMgr = screen.chatServerMsgMgr;
  mTyping = screen.Typing();
  mScreen = screen.SelfHandle<ZarnGame::UI::ChatScreen>();
  // The callbacks hold a handle instead of the raw pointer, so a press that arrives after the item
  // is gone finds null and does nothing.
  auto self = SelfHandle<ChatItem>();
  if (button) {
    button->isScale = false;
    button->invokeStart = true;
    button->AddBtnUtil_PressListener([self] {
      if (ChatItem* it = self.Get()) it->OnPress();
    });
    button->AddBtnUtil_ClickListener([self](const Node& obj, const platform::ui::PointerEvent& e) {
      if (ChatItem* it = self.Get()) it->OnExpandBtnClicked(obj, e);
    });
  }
  mBtnWidth = btnWidth;
  // The text's minimum height is kept as the height of one line; SetChatSize compares against it
  // to tell a single line from wrapped text.
  if (mMsgText) MixLineHeight = mMsgText.MinHeight();
  root.SetSizeWithCurrentAnchors(Axis::Horizontal, mBtnWidth);
  chatItemExtend = std::make_unique<ChatItemExtend>();
  chatItemExtend->Init(this);
}

// Binds the row to a message and takes over the message's own expand state, since the row may have
// shown another message before. A null message leaves the row as it was.
void ChatItem::SetItemData(platform::ui::ListView listView, const ChatMsgPtr& itemData, int itemIndex) {
  if (!itemData) return;
  // The dots of a message this item showed before must not run over the new one.
  if (mChatMsg && mChatMsg != itemData && !mChatMsg->isGetServerMsg && mTyping) mTyping->StopDots(mChatMsg);
  mChatMsg = itemData;
  mIsExpand = itemData->mIsExpand;
  localPreAnswer = itemData->localPreAnswer;
  auto self = SelfHandle<ChatItem>();
  // The picture comes later through the callback, which checks that the item still exists and that
  // the sprite is valid; a failed load keeps the picture already there.
  if (itemData->mPersonId == 1) {
    platform::Spawn(ZarnGame::SpriteWWWUtil::GetWWWSprite(
        "userinfoIcon",
        [self](const platform::ui::Sprite& sp) {
          if (ChatItem* it = self.Get(); it && sp.Valid()) it->mIcon.SetSprite(sp);
        },
        WXLoginInfoBD::WxHeadImgurl(), mIcon));
  }
  if (itemData->mMsgType == MsgTypeEnum::Button && mBtnBgRoot) {
    SetCardWidths();
    if (localPreAnswer) {
      std::string name = ZarnGame::Format("ChatIcon_{0}_{1}", localPreAnswer->title, localPreAnswer->id);
      platform::Spawn(ZarnGame::SpriteWWWUtil::GetWWWSprite(
          name,
          [self](const platform::ui::Sprite& sp) {
            if (ChatItem* it = self.Get(); it && sp.Valid()) it->mBtnTitleIcon.SetSprite(sp);
          },
          localPreAnswer->icon));
    }
  }
  if (chatItemExtend) chatItemExtend->SetItemData(std::move(listView), itemData, itemIndex);
}

// Works from the outside in, as the text's width is computed from the button width set just
// before. With a row of 1000, a button at x 30, text at x 20 and a click image 50 wide, the button
// gets 970 and the text 970 - 40 - 50 = 880.
void ChatItem::SetCardWidths() {
  mBtnBgRoot.SetSizeWithCurrentAnchors(Axis::Horizontal, mBtnWidth);
  mDesBtnParent.SetSizeWithCurrentAnchors(Axis::Horizontal, mBtnWidth);
  Node des = mDesBtn.node();
  des.SetSizeWithCurrentAnchors(Axis::Horizontal, mBtnWidth - des.AnchoredPosition().x);
  Node tex = mBtnDesTex.node();
  tex.SetSizeWithCurrentAnchors(Axis::Horizontal, Width(des) - 2 * tex.AnchoredPosition().x - Width(mBtnClickImg));
}

// Follows changes of the scroll view's width, such as a resized window, by laying the row out
// again. Nothing happens before SetData has given the row an index.
void ChatItem::Update() {
  ZarnGame::UI::ChatScreen* screen = mScreen.Get();
  if (!screen || !mChatMsg || !Initialised() || mItemIndex < 0) return;
  const float width = screen->m_ChatScrollView_RectTransform.Size().x;
  // Differences under half a unit are ignored, so rounding does not cause a new layout and a list
  // update on each frame.
  if (width <= 0 || std::abs(width - mBtnWidth) < 0.5f) return;
  mBtnWidth = width;
  Root().SetSizeWithCurrentAnchors(Axis::Horizontal, mBtnWidth);
  if (IsCard() && mBtnBgRoot) {
    SetCardWidths();
    SetBtnSize(localPreAnswer ? localPreAnswer->question : std::string());
  } else if (mChatMsg->mMsgType == MsgTypeEnum::Str && !mChatMsg->mSrtMsg.empty()) {
    SetChatSize();
    // This height stands for a question, because OnExpandChanged returns at once for the user's
    // messages; for an answer it is replaced by one that includes the button row.
    SetItemHeight(std::max(Height(mItemBg.node()), Height(mIcon.node()) + 18));
    OnExpandChanged();
  } else {
    return;
  }
  if (platform::ui::ListView list = screen->mListView) list.OnItemSizeChanged(mItemIndex);
}

// Draws the message as it stands, without starting any task. The message is stored before the
// sizing calls because SetBtnSize and OnExpandChanged read it from the member.
void ChatItem::SetData(const ChatMsgPtr& itemData, int itemIndex, bool isAni) {
  if (!itemData) return;
  mChatMsg = itemData;
  mIndexText.SetText(std::to_string(itemIndex));
  viewTypeEnum = itemData->mViewTypeEnum;
  mItemIndex = itemIndex;
  if (itemData->mMsgType == MsgTypeEnum::Button) {
    mBtnBgRoot.SetActive(true);
    mIcon.node().SetActive(false);
    mMsgRoot.SetActive(false);
    mBtnTitle.SetText(itemData->localPreAnswer ? itemData->localPreAnswer->title : std::string());
    SetBtnSize(itemData->localPreAnswer ? itemData->localPreAnswer->question : std::string());
  } else if (itemData->mMsgType == MsgTypeEnum::Str) {
    mMsgPic.node().SetActive(false);
    mMsgText.node().SetActive(true);
    mIcon.node().SetActive(true);
    if (mMsgRoot && mBtnBgRoot) {
      mMsgRoot.SetActive(true);
      mBtnBgRoot.SetActive(false);
    }
    // The message's typing flag is passed on, so a row bound in the middle of an answer shows the
    // partial text in the same way as the row that began it.
    SetSize(itemData->mSrtMsg, nullptr, isAni, itemData->typing);
    OnExpandChanged();
  }
}

// Sets the text, starts the waiting dots if asked, then sizes the bubble and the row. Empty text
// returns early and leaves the former text and size. The row is never lower than the icon plus 18.
void ChatItem::SetSize(const std::string& itemMsgData, const PersonInfo* /*person*/, bool isAni, bool typing) {
  if (itemMsgData.empty()) return;
  // The assistant answers in Markdown; the user's own words show as typed.
  mMsgText.SetFormat(IsUser() ? platform::ui::TextFormat::Tagged : platform::ui::TextFormat::Markdown);
  // An answer's words can be selected and copied in part; a tap still expands the bubble.
  mMsgText.SetSelectable(!IsUser());
  if (typing)
    mMsgText.SetTypingText(itemMsgData);
  else
    mMsgText.SetText(itemMsgData);
  SetAnimation(itemMsgData, isAni);
  SetChatSize();
  SetItemHeight(std::max(Height(mItemBg.node()), Height(mIcon.node()) + 18));
}

// Fits the bubble to its text in two passes: wrapped at full width to learn the height, then, if
// that is one line, shrunk to the text's own width. The user's bubble mirrors the x offsets of an
// answer's.
void ChatItem::SetChatSize() {
  const bool user = IsUser();
  if (mMsgRootRect)
    mMsgRootRect.SetAnchoredPosition({user ? -rootPosX : rootPosX, mMsgRootRect.AnchoredPosition().y});
  Node text = mMsgText.node();
  if (!text) return;
  // The widest the text may be: the row less 220 and less the bubble's 40 of padding. A row of
  // 1080 leaves 820.
  const float full = mBtnWidth - 220 - 40;
  text.SetAnchoredPosition({user ? -20.f : 20.f, -20.f});
  text.SetSizeWithCurrentAnchors(Axis::Horizontal, full);
  mMsgText.SetFit(FitMode::Unconstrained, FitMode::PreferredSize);
  mMsgText.Fit();
  if (Height(text) <= MixLineHeight)
    mMsgText.SetFit(FitMode::PreferredSize, FitMode::PreferredSize);
  else
    mMsgText.SetFit(FitMode::Unconstrained, FitMode::PreferredSize);
  text.SetSizeWithCurrentAnchors(Axis::Horizontal, full);
  mMsgText.Fit();
  // A single line never grows past the bubble's room.
  if (Width(text) > full) {
    mMsgText.SetFit(FitMode::Unconstrained, FitMode::PreferredSize);
    text.SetSizeWithCurrentAnchors(Axis::Horizontal, full);
    mMsgText.Fit();
  }
  // Fitting changes the size about the node's own corner: put the text back in its place.
  text.SetAnchoredPosition({user ? -20.f : 20.f, -20.f});
  Node bg = mItemBg.node();
  // Padding is 40 across and 40 down, or 51 down for an answer. Text of 300 by 50 gives a bubble
  // of 340 by 90 for the user and 340 by 101 for an answer.
  bg.SetSize({Width(text) + 40, Height(text) + (user ? 40.f : 51.f)});
  bg.SetAnchoredPosition({0, 0});
  if (mMsgRootRect) mMsgRootRect.SetSize(bg.Size());
}

// Places the button rows just under the bubble, shows the one that fits mIsExpand and makes the
// item tall enough for it. It has to run after the bubble is sized, since it starts from the
// bubble's height.
void ChatItem::OnExpandChanged() {
  if (!mChatMsg || IsUser() || mChatMsg->mMsgType != MsgTypeEnum::Str) return;
  if (!mExpandOpen || !mExpandClose) return;
  // A low bubble counts as MixHeight. With a bubble of 201 above that minimum, an open row of 80
  // gives an item height of 201 + 80 + 18 = 299, and a closed row of 30 gives 249.
  const float h = std::max(Height(mItemBg.node()), MixHeight);
  mExpandOpen.PlaceTopLeft(mExpandOpen.SceneX(), h);
  mExpandClose.PlaceTopLeft(mExpandClose.SceneX(), h);
  if (mIsExpand) {
    SetItemHeight(h + Height(mExpandOpen) + 18);
    mExpandOpen.SetActive(true);
    mExpandClose.SetActive(false);
  } else {
    SetItemHeight(h + Height(mExpandClose) + 18);
    mExpandOpen.SetActive(false);
    mExpandClose.SetActive(true);
  }
}

// Sizes a card from its question upwards: text, button, button parent, card, item. The card's
// widths must be set before, because they decide how the text wraps.
void ChatItem::SetBtnSize(const std::string& itemMsgData) {
  if (!mChatMsg || !IsCard() || !mBtnBgRoot) return;
  mBtnDesTex.SetText(itemMsgData);
  mBtnDesTex.SetFit(FitMode::Unconstrained, FitMode::PreferredSize);
  mBtnDesTex.Fit();
  // The button holds the text plus 20, or the click image if that is taller. Text of 90 beside an
  // image of 60 gives 110; with a title icon background of 80 the card is then 80 + 40 + 110 = 230
  // high.
  const float b = std::max(Height(mBtnDesTex.node()) + 20, Height(mBtnClickImg));
  Node des = mDesBtn.node();
  des.SetSizeWithCurrentAnchors(Axis::Vertical, b);
  des.SetAnchoredPosition({des.AnchoredPosition().x, 0});
  mDesBtnParent.SetSize({Width(mBtnBgRoot), b});
  const float cardH = Height(mBtnTitleIconBg.node()) + 40 + b;
  mBtnBgRoot.SetSizeWithCurrentAnchors(Axis::Vertical, cardH);
  SetItemHeight(std::max(cardH, Height(mIcon.node()) + 18));
}

// Plays the waiting dots on a pending answer. Dots already running for the message are stopped
// first, and the new tween goes to the shared board, so the task can stop them later even if this
// row shows something else by then.
void ChatItem::SetAnimation(const std::string& itemMsgData, bool isAni) {
  if (!isAni || !mChatMsg || mChatMsg->complete || mChatMsg->isGetServerMsg || !mTyping) return;
  mTyping->StopDots(mChatMsg);
  auto tween = platform::ui::Tween::Typing(mMsgText.node(), kDots, 1.5).SetEase(platform::ui::Ease::Linear);
  // For an answer from the server the dots repeat until stopped, as the wait has no known length;
  // for a local one they run through once, and on completion the row gets the text back.
  if (!mChatMsg->localData) {
    tween.SetLoops(-1, platform::ui::LoopType::Restart);
  } else {
    auto self = SelfHandle<ChatItem>();
    tween.OnComplete([self, text = itemMsgData] {
      if (ChatItem* it = self.Get()) it->mMsgText.SetText(text);
    });
  }
  mTyping->SetDots(mChatMsg, tween);
}

void ChatItem::OnExpandBtnClicked(const Node& /*obj*/, const platform::ui::PointerEvent& /*clickData*/) {
  // A question tapped goes into the input, to be changed and sent again as a new pair.
  if (mChatMsg && mChatMsg->mPersonId == 1 && mChatMsg->mMsgType == MsgTypeEnum::Str) {
    if (ZarnGame::UI::ChatScreen* screen = mScreen.Get()) screen->EditQuestion(mChatMsg->mSrtMsg);
    return;
  }
  // While an answer is being produced, taps on bubbles are ignored. SetChatMessage therefore
  // clears isAnswer before it calls this method to expand the finished answer.
  if (mChatMsgDataMgr && mChatMsgDataMgr->isAnswer) return;
  if (!mChatMsg || IsUser() || IsCard()) return;
  mIsExpand = !mIsExpand;
  // The state is kept on the message too, because the row is reused; SetItemData reads it back
  // when the message is shown again.
  mChatMsg->mIsExpand = mIsExpand;
  OnExpandChanged();
  if (!mChatMsgDataMgr) return;
  platform::ui::ListView list = mChatMsgDataMgr->ListView();
  if (!list) return;
  list.OnItemSizeChanged(mItemIndex);
  // Expanding the newest message adds its buttons below the visible end, so the list scrolls down
  // to show them.
  if (mItemIndex == mChatMsgDataMgr->TotalItemCount() - 1) mChatMsgDataMgr->ChatScrollView_ScrollRect().ScrollToBottom();
}

void ChatItem::OnPress() {
  if (chatItemExtend) chatItemExtend->CopyMsg();
}

// ---------------------------------------------------------------- ChatItemExtend

void ChatItemExtend::Init(ChatItem* chatItem) {
  mChatItem = chatItem;
  auto self = chatItem->SelfHandle<ChatItem>();
  auto bind = [self](const platform::ui::Button& b, void (ChatItemExtend::*fn)()) {
    if (!b) return;
    ExtendUtil::ButtonAction(
        b, [self, fn] {
          if (ChatItem* it = self.Get(); it && it->chatItemExtend) (it->chatItemExtend.get()->*fn)();
        },
        true, false);
  };
  bind(chatItem->mVoiceBtn, &ChatItemExtend::Speak);
  bind(chatItem->mCopyBtn, &ChatItemExtend::CopyMsg);
  bind(chatItem->mShareBtn, &ChatItemExtend::ShareMsg);
  bind(chatItem->mContinueBtn, &ChatItemExtend::ContinueChat);
  bind(chatItem->mRegenBtn, &ChatItemExtend::Regenerate);
  bind(chatItem->mDesBtn, &ChatItemExtend::OnChat);
}

void ChatItemExtend::SetItemData(platform::ui::ListView listView, const ChatMsgPtr& itemData, int itemIndex) {
  if (!mChatItem || !itemData) return;
  // Questions and answers already received are drawn straight away. Any other message is a pending
  // answer, and the board's Begun mark keeps a second task from starting when the list binds the
  // same message again.
  if (itemData->mPersonId == 1 || itemData->isGetServerMsg) {
    mChatItem->SetData(itemData, itemIndex, false);
  } else if (mChatItem->mTyping && !mChatItem->mTyping->Begun(itemData)) {
    mChatItem->mTyping->Begin(itemData);
    platform::Spawn(SetChatMessage(mChatItem->SelfHandle<ChatItem>(), std::move(listView), itemData, itemIndex));
  }
}

namespace {
// The item, when it still shows this message at this index.
ChatItem* Showing(const platform::Handle<ChatItem>& item, int index, const ChatMsgPtr& message) {
  ChatItem* it = item.Get();
  return it && it->mItemIndex == index && it->mChatMsg == message ? it : nullptr;
}

// Whether the store's list still holds this message at this index: a list rebuilt for
// another opening (another expert) belongs to that opening, and a task of the one before
// must not write into it.
bool Holds(const std::shared_ptr<ChatMsgDataMgr>& store, int index, const ChatMsgPtr& message) {
  return store && store->GetChatMsgByIndex(index) == message;
}

// Clears the lock that makes OnChat refuse a card and OnExpandBtnClicked ignore a tap. Each path
// that ends a live answer must get here, or the chat stays locked.
void EndAnswer(const std::shared_ptr<ChatMsgDataMgr>& store) {
  if (store) store->isAnswer = false;
}

// A stopped answer (its screen left) ends without a word: nothing is written. Its own
// opening, still showing the list, is unlocked; a list rebuilt since belongs to the next
// opening, whose answer the old task must not unlock.
void StopQuietly(const std::shared_ptr<ChatMsgDataMgr>& store, const std::shared_ptr<TypingBoard>& board, int index,
                 const ChatMsgPtr& message) {
  if (board) board->StopDots(message);
  if (Holds(store, index, message)) EndAnswer(store);
}

void StopDots(const std::shared_ptr<TypingBoard>& board, const ChatMsgPtr& message) {
  if (board) board->StopDots(message);
}

void ShowTyped(const platform::Handle<ChatItem>& item, platform::ui::ListView listView,
               const std::shared_ptr<ChatMsgDataMgr>& store, const ChatMsgPtr& itemData, int itemIndex,
               const std::string& typed, bool last);

// The screen that showed the item, told how its answer goes.
template <class Fn>
void Tell(const platform::Handle<ZarnGame::UI::ChatScreen>& screen, Fn fn) {
  if (ZarnGame::UI::ChatScreen* s = screen.Get()) (s->*fn)();
}

// The failure text is the message's final text: an item bound to it later shows it as is.
void Failed(const std::string& text, const platform::Handle<ChatItem>& item, const platform::ui::ListView& listView,
            const ChatMsgPtr& itemData, int itemIndex, const PersonInfo* person) {
  // Must be set before ErrorFun refreshes the list: a row bound to a message without this flag is
  // treated as still pending and would not draw the failure text.
  itemData->isGetServerMsg = true;
  ChatItemExtend::ErrorFun(text, item, listView, itemData, itemIndex, person);
}
}  // namespace

// Carries one pending answer from the dots to its finished state: lock, wait, check, show, unlock,
// expand. After each wait it checks again that the answer was not stopped and that the list still
// holds the message, as both can change meanwhile.
platform::Task<> ChatItemExtend::SetChatMessage(platform::Handle<ChatItem> item, platform::ui::ListView listView,
                                                ChatMsgPtr itemData, int itemIndex) {
  ChatItem* it = item.Get();
  if (!it) co_return;
  // The task keeps what it needs: the item may be rebound to other messages meanwhile.
  std::shared_ptr<ChatMsgDataMgr> store = it->mChatMsgDataMgr;
  std::shared_ptr<ChatServerMsgMgr> exchange = it->mChatServerMsgMgr;
  std::shared_ptr<TypingBoard> board = it->mTyping;
  platform::Handle<ZarnGame::UI::ChatScreen> screen = it->mScreen;
  const PersonInfo* person = store ? store->GetPersonInfo(itemData->mPersonId) : nullptr;
  it->SetData(itemData, itemIndex, true);
  Tell(screen, &ZarnGame::UI::ChatScreen::StartFun);
  if (store) store->isAnswer = true;

  // What the item types: the text the exchange's outcome hands it, or a card's own answer.
  std::string answer = itemData->localPreAnswer ? itemData->localPreAnswer->answer : std::string();
  if (!itemData->localData) {
    // The outcome of the exchange running now: this placeholder's.
    ExchangeOutcome outcome = ExchangeOutcome::Failed(ExchangeOutcome::Failure::Server);
    // Without an exchange the outcome stays the server failure set above, so the row ends with an
    // error text instead of waiting for ever.
    if (exchange) {
      // A named awaitable: GCC 12 destroys temporaries of a co_await expression twice.
      platform::Completion<ExchangeOutcome> ended = exchange->Outcome();
      outcome = co_await ended;
    }
    if (itemData->m_Stop || !Holds(store, itemIndex, itemData)) {
      StopQuietly(store, board, itemIndex, itemData);
      co_return;
    }
    // An empty failure text means success. On failure the dots stop before the text is written, so
    // that they cannot overwrite it, and the lock is released last.
    if (const std::string failure = outcome.FailureText(); !failure.empty()) {
      StopDots(board, itemData);
      Failed(failure, item, listView, itemData, itemIndex, person);
      EndAnswer(store);
      co_return;
    }
    answer = std::move(outcome.text);
  } else {
    // A local answer has nothing to wait for, yet the task gives up control for a second while the
    // dots run, so the same two checks are needed afterwards.
    co_await platform::WaitSeconds(1);
    if (itemData->m_Stop || !Holds(store, itemIndex, itemData)) {
      StopQuietly(store, board, itemIndex, itemData);
      co_return;
    }
  }

  if (store) store->RefreshGetServer(true, itemIndex);
  // Set before typing starts, so that a row bound to the message from now on goes through SetData
  // and draws the text typed so far.
  itemData->isGetServerMsg = true;
  StopDots(board, itemData);
  Tell(screen, &ZarnGame::UI::ChatScreen::GetDataFun);
  // Counted before the test for empty text, so an empty reply counts as well, while a failed
  // exchange has already returned.
  ++ChatItem::msgCount;

  // A successful exchange can still bring no text. It is logged and shown as a server failure, and
  // the lock is released as on the other failure path.
  if (answer.empty()) {
    ZarnGame::Log::E("ChatItem: {0}", ChatItem::kNoAnswerText);
    Failed(AnswerTexts::ServerFailure, item, listView, itemData, itemIndex, person);
    EndAnswer(store);
    co_return;
  }
  // A local answer appears whole in one step; one from the server is typed out.
  if (itemData->localData) {
    if (Holds(store, itemIndex, itemData)) store->RefreshMsg(answer, itemIndex);
    itemData->mSrtMsg = answer;
    if (ChatItem* shown = Showing(item, itemIndex, itemData)) shown->SetSize(answer, nullptr, false);
  } else {
    std::string typed;
    Tell(screen, &ZarnGame::UI::ChatScreen::TypingFun);
    // Copies are made for the typing task to take over, because item, listView and itemData are
    // still read after it; moving those themselves would leave them empty.
    platform::Handle<ChatItem> typist = item;
    platform::ui::ListView list = listView;
    ChatMsgPtr message = itemData;
    co_await OneByOneShowFont(std::move(typist), std::move(list), std::move(message), itemIndex, person, std::move(typed),
                              answer);
  }

  // The typing task returns in the same way when it is finished and when it was cut off, so the
  // cases are told apart here: a left screen ends quietly, a stop by the user goes on below.
  if (itemData->m_Stop || !Holds(store, itemIndex, itemData)) {
    StopQuietly(store, board, itemIndex, itemData);
    co_return;
  }
  if (itemData->mUserStopped && store) {
    // Taken before ShowTyped replaces mSrtMsg with the marked text. The store, mAnswerMsg and the
    // card's answer keep the bare text; the mark is for display.
    const std::string shown = itemData->mSrtMsg;
    store->KeepStoppedAnswer(shown);
    const std::string marked = AnswerTexts::Shown(shown, "stopped");
    itemData->mAnswerMsg = shown;
    if (itemData->localPreAnswer) itemData->localPreAnswer->answer = shown;
    itemData->mReason = AnswerReasonEnum::Stop;  // nothing to continue: the user ended it
    ShowTyped(item, listView, store, itemData, itemIndex, marked, true);
  }
  const int count = store ? store->TotalItemCount() : 0;
  if (listView) {
    // The list is given one row more than the store has messages, as in ErrorFun, and the newest
    // message sits at count - 1. Five messages make six rows, and row 4 is redrawn.
    listView.SetListItemCount(count + 1, false);
    listView.RefreshItemByItemIndex(count - 1);
  }
  if (store) store->ChatScrollView_ScrollRect().ScrollToBottom();
  if (itemData->mReason == AnswerReasonEnum::Length)
    Tell(screen, &ZarnGame::UI::ChatScreen::ReasonLengthFun);
  else
    Tell(screen, &ZarnGame::UI::ChatScreen::ReasonStopFun);
  // Has to come before the expand step below, since OnExpandBtnClicked returns early while
  // isAnswer is set.
  EndAnswer(store);
  if (ChatItem* shown = Showing(item, itemIndex, itemData)) {
    // Set to false so that the toggle in OnExpandBtnClicked ends up open. If the row now shows
    // another message, the flag is set on this message instead and the list redraws its row.
    shown->mIsExpand = false;
    shown->OnExpandBtnClicked(shown->Root(), {});
  } else {
    itemData->mIsExpand = true;
    if (listView) listView.RefreshItemByItemIndex(itemIndex);
  }
  Tell(screen, &ZarnGame::UI::ChatScreen::CompleteFun);
  if (store) store->RefreshComplete(true, itemIndex);
  itemData->complete = true;
}

namespace {
// However long the answer, typing it takes at most this much time; a longer one types
// several units a step instead of one.
constexpr double kLongestTyping = 20;

// Units typed per step: one at the configured pace when the answer fits in kLongestTyping,
// else as many as spread it over the steps that fit; no pace shows it in one step.
size_t UnitsPerStep(size_t units, double secondsPerUnit) {
  // Zero units would otherwise fall into the divisions below; 1 is harmless, as the typing loop
  // has nothing to run over.
  if (units == 0) return 1;
  if (secondsPerUnit <= 0) return units;
  // The pace is a float: 0.05f is a hair over 50 ms, and 400 of them still fit.
  const double steps = std::floor(kLongestTyping / secondsPerUnit + 1e-3);
  if (steps < 1) return units;
  // At 0.05 seconds a unit, 400 steps fit into 20 seconds: 400 units are typed one by one, while
  // 1000 units need ceil(1000 / 400) = 3 a step.
  if (static_cast<double>(units) <= steps) return 1;
  return static_cast<size_t>(std::ceil(static_cast<double>(units) / steps));
}

// The typed text reaches the message and, once a frame, the bubble: the item showing the
// answer takes it and the list its new height; an item bound to it later takes it from the message.
void ShowTyped(const platform::Handle<ChatItem>& item, platform::ui::ListView listView,
               const std::shared_ptr<ChatMsgDataMgr>& store, const ChatMsgPtr& itemData, int itemIndex,
               const std::string& typed, bool last) {
  // Needs a store that is not null. The typing loops call it after stopped() has returned false,
  // which requires the store to hold the message, and SetChatMessage tests the store itself.
  store->RefreshMsg(typed, itemIndex);
  itemData->mSrtMsg = typed;
  itemData->typing = !last;
  const int newest = store->TotalItemCount() - 1;
  if (ChatItem* shown = Showing(item, itemIndex, itemData)) {
    shown->SetSize(typed, nullptr, false, !last);
    // SetSize leaves the item's height without the button row. This adds it, and only then is the
    // list told of the new size.
    shown->OnExpandChanged();
    if (listView) listView.OnItemSizeChanged(itemIndex);
    if (listView && newest != itemIndex) listView.RefreshItemByItemIndex(newest);
  } else if (listView) {
    listView.RefreshItemByItemIndex(newest);
  }
  store->ChatScrollView_ScrollRect().ScrollToBottom();
}
}  // namespace

// Types the answer at the configured pace, or in larger steps when one unit at a time would take
// too long. Each step checks for a stop before it writes, because a wait lies in between.
platform::Task<> ChatItemExtend::OneByOneShowFont(platform::Handle<ChatItem> item, platform::ui::ListView listView,
                                                  ChatMsgPtr itemData, int itemIndex, const PersonInfo* /*personInfo*/,
                                                  std::string stringBuilder, std::string answer) {
  std::shared_ptr<ChatMsgDataMgr> store = item.Get() ? item.Get()->mChatMsgDataMgr : nullptr;
  std::shared_ptr<ChatServerMsgMgr> exchange = item.Get() ? item.Get()->mChatServerMsgMgr : nullptr;
  std::shared_ptr<TypingBoard> board = item.Get() ? item.Get()->mTyping : nullptr;
  // Seconds per UTF-16 unit, with 0.1 as the fallback when there is no exchange. The length is
  // counted in the same units, so a character made of a pair takes the time of two.
  const double speed = exchange ? exchange->m_Show_Font_Speed : 0.1;
  const size_t perStep = UnitsPerStep(ZarnGame::Utf16::CountUnits(answer), speed);
  // Tells the loops whether to end. After a stop by the user it changes nothing and leaves the
  // mark and the unlocking to SetChatMessage; after a left screen or a rebuilt list it ends the
  // answer quietly itself.
  auto stopped = [&] {
    // Stopped by the user: what is typed stays, and the answer ends as answers do.
    if (itemData->mUserStopped && !itemData->m_Stop && Holds(store, itemIndex, itemData)) return true;
    if (!itemData->m_Stop && Holds(store, itemIndex, itemData)) return false;
    itemData->typing = false;  // what was typed stays as it is
    StopQuietly(store, board, itemIndex, itemData);
    return true;
  };
  size_t pos = 0;
  if (perStep == 1) {
    while (pos < answer.size()) {
      const ZarnGame::Utf16::CodePoint cp = ZarnGame::Utf16::Decode(answer, pos);
      // An emoji outside the basic plane has two units: the first step shows the same text again
      // and the second appends all its bytes, so the bubble never holds half a character.
      const size_t units = ZarnGame::Utf16::UnitsOf(cp.value);
      // A pair's first unit shows nothing new; the whole character comes with its second.
      for (size_t u = 0; u < units; ++u) {
        if (stopped()) co_return;
        if (u + 1 == units) stringBuilder.append(answer, pos, cp.length);
        ShowTyped(item, listView, store, itemData, itemIndex, stringBuilder,
                  u + 1 == units && pos + cp.length >= answer.size());
        co_await WaitForSecondsUtil::WaitForTaskDailyTime(speed);
      }
      pos += cp.length;
    }
    co_return;
  }
  // A long answer: whole characters, perStep units or one more for a pair, one step a wait;
  // should the frames run late, the step that would end past kLongestTyping shows the rest.
  platform::Engine* engine = platform::Engine::Current();
  const double start = engine ? engine->RealTime() : 0;
  while (pos < answer.size()) {
    if (stopped()) co_return;
    const double elapsed = engine ? engine->RealTime() - start : 0;
    const double frame = engine ? engine->UnscaledDeltaTime() : 0;
    size_t end = pos;
    // Compares the time at which the next step would land. With 19.9 seconds gone, a pace of 0.1
    // and a frame of 0.02, the sum is 20.02, so the whole rest is shown now.
    if (elapsed + speed + frame > kLongestTyping) {
      end = answer.size();
    } else {
      // Stops at the first character that reaches perStep. With perStep 3, two single characters
      // followed by a pair give 4 units, because the pair is not split.
      for (size_t units = 0; units < perStep && end < answer.size();) {
        const ZarnGame::Utf16::CodePoint cp = ZarnGame::Utf16::Decode(answer, end);
        units += ZarnGame::Utf16::UnitsOf(cp.value);
        end += cp.length;
      }
    }
    stringBuilder.append(answer, pos, end - pos);
    pos = end;
    const bool last = pos >= answer.size();
    ShowTyped(item, listView, store, itemData, itemIndex, stringBuilder, last);
    // No wait follows the last step, so SetChatMessage can finish the answer at once.
    if (!last) co_await WaitForSecondsUtil::WaitForTaskDailyTime(speed);
  }
}

// Puts a failure text in place of the answer. The message takes the text in any case, but the list
// and the screen are touched only if the item's store still holds the message at this index.
void ChatItemExtend::ErrorFun(const std::string& errorMsg, platform::Handle<ChatItem> item,
                              platform::ui::ListView listView, const ChatMsgPtr& itemData, int itemIndex,
                              const PersonInfo* /*personInfo*/) {
  std::shared_ptr<ChatMsgDataMgr> store = item.Get() ? item.Get()->mChatMsgDataMgr : nullptr;
  itemData->mSrtMsg = errorMsg;
  if (!Holds(store, itemIndex, itemData)) return;
  store->RefreshMsg(errorMsg, itemIndex);
  if (ChatItem* shown = Showing(item, itemIndex, itemData)) shown->SetSize(errorMsg, nullptr, false);
  if (listView) {
    const int count = store->TotalItemCount();
    listView.SetListItemCount(count + 1, false);
    listView.RefreshItemByItemIndex(count - 1);
    // Unlike the normal ending, which scrolls to the bottom, this moves the list to the row of the
    // newest message.
    listView.MovePanelToItemIndex(count - 1);
  }
  if (ChatItem* it = item.Get()) Tell(it->mScreen, &ZarnGame::UI::ChatScreen::CompleteFun);
}

// Asks the question again that led to this answer, relying on the pair being neighbours: for an
// answer in row 5 it sends the text of row 4. If that row is not the user's, nothing is sent.
void ChatItemExtend::Regenerate() {
  if (!mChatItem || !mChatItem->mChatMsgDataMgr) return;
  // The question is the message before the answer.
  auto question = mChatItem->mChatMsgDataMgr->GetChatMsgByIndex(mChatItem->mItemIndex - 1);
  if (!question || question->mPersonId != 1) return;
  if (ZarnGame::UI::ChatScreen* screen = mChatItem->mScreen.Get()) screen->AskAgain(question->mSrtMsg);
}

// Serves both the copy button and a press on the row, and takes the text as the bubble holds it at
// that moment, even in the middle of typing.
void ChatItemExtend::CopyMsg() {
  if (mChatItem) ChatAITool::OnClickCopyText(mChatItem->mMsgText.Text());
}

// Copy keeps the Markdown source; a share is read in a chat, so it gets the plain text.
void ChatItemExtend::ShareMsg() {
  if (mChatItem) ShareTool::ShareText(mChatItem->mMsgText.PlainText());
}

void ChatItemExtend::Speak() {
  if (!mChatItem) return;
  // A second tap stops the speech only if it is the one this item started. If another ticket is
  // speaking, or none, the tap starts reading this answer.
  if (mSpeechTicket != 0 && platform::speech::Speaking() == mSpeechTicket) {
    platform::speech::Stop();
    mSpeechTicket = 0;
    return;
  }
  const std::string text = mChatItem->mMsgText.PlainText();
  mSpeechTicket = platform::speech::Speak(text);
  // Static, so all items share it and the tip about missing sound appears at most once in a run of
  // the program.
  static bool toldSilent = false;
  if (mSpeechTicket != 0 && !platform::speech::Audible() && !toldSilent) {
    toldSilent = true;
    UIManager::Inst()->ShowTip(kSilentTip, 2.5f);
  }
}

// Sends a tapped card's question as the user's message and queues its question and answer as a
// pair. SetCurrentID runs first, so the message is added after the new conversation has been
// started.
void ChatItemExtend::OnChat() {
  if (!mChatItem) return;
  auto store = mChatItem->mChatMsgDataMgr;
  if (!store) return;
  if (store->isAnswer) {
    UIManager::Inst()->ShowTip(ChatItem::kWaitTip, 2.5f);
    return;
  }
  SetCurrentID();
  // Held in a local, so the pair below is built from the tapped card even if this row is bound to
  // another message during AddMessage.
  ChatMsgPtr card = mChatItem->mChatMsg;
  if (!card) return;
  store->AddMessage(mChatItem->mBtnDesTex.Text(), true, card);
  auto pair = std::make_shared<QuestionAppend::QuestionQueue>();
  pair->question = card->mSrtMsg;
  pair->answer = card->mAnswerMsg;
  store->AddQueueQuestion(pair);
}

// Opens a conversation under a new chat id with the card's role id and own id, both as text. Cards
// outside the Chat view type, or without a local answer, stay in the current conversation.
void ChatItemExtend::SetCurrentID() {
  if (!mChatItem || mChatItem->viewTypeEnum != ViewTypeEnum::Chat || !mChatItem->localPreAnswer) return;
  if (ZarnGame::UI::ChatScreen* screen = mChatItem->mScreen.Get())
    screen->StartConversation({ChatServerMsgMgr::NewChatID(), std::to_string(mChatItem->localPreAnswer->chat_role_id),
                               std::to_string(mChatItem->localPreAnswer->id)});
}
