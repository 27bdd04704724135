#pragma once
// One item of a chat list: a user bubble, an assistant bubble with its copy/share footer,
// or a preset card. For an answer placeholder it runs the typing task: dots while the
// exchange waits for the server, then the answer typed one UTF-16 unit at a time, then
// the screen's hooks for how the answer ended.
#include <memory>
#include <string>

#include "chat/ChatMsg.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "screens/TypingBoard.h"
#include "platform/core/GameObject.h"
#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ListView.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Text.h"

class ButtonAniUtils;
class ChatItem;
namespace ZarnGame::UI {
class ChatScreen;
}

// The item's actions and its typing task.
class ChatItemExtend {
 public:
  ChatItem* mChatItem = nullptr;

  void Init(ChatItem* chatItem);
  void SetItemData(platform::ui::ListView listView, const ::ChatMsgDataMgr::ChatMsgPtr& itemData, int itemIndex);
  static platform::Task<> SetChatMessage(platform::Handle<ChatItem> item, platform::ui::ListView listView,
                                         ::ChatMsgDataMgr::ChatMsgPtr itemData, int itemIndex);
  static platform::Task<> OneByOneShowFont(platform::Handle<ChatItem> item, platform::ui::ListView listView,
                                           ::ChatMsgDataMgr::ChatMsgPtr itemData, int itemIndex,
                                           const PersonInfo* personInfo, std::string stringBuilder,
                                           std::string answer);
  static void ErrorFun(const std::string& errorMsg, platform::Handle<ChatItem> item, platform::ui::ListView listView,
                       const ::ChatMsgDataMgr::ChatMsgPtr& itemData, int itemIndex, const PersonInfo* personInfo);

  void CopyMsg();
  void ShareMsg();
  void OnChat();
  void SetCurrentID();
  // Reads the answer aloud (without its Markdown marks); tapping again while it is read stops it.
  void Speak();
  void ContinueChat() {}
  // Asks this answer's question again: a new pair at the end; the pairs before stay.
  void Regenerate();

  static constexpr const char* kSilentTip = "没有可用的音频设备，朗读没有声音";
  int mSpeechTicket = 0;
};

class ChatItem : public platform::Component {
 public:
  static inline int msgCount = 0;
  static constexpr float MixHeight = 85;
  static constexpr float MoveY = 9;
  static constexpr float rootPosX = 110;
  static constexpr const char* kWaitTip = "请等待问题返回后再进行其他操作";
  // For the log only: an answer that ended without text shows the server-failure text.
  static constexpr const char* kNoAnswerText = "未设置答案,请检查!!! itemData.localPreAnswer.answer";
  static constexpr const char* kDots = ".......";

  platform::ui::TextElement mMsgText;
  platform::ui::ImageElement mMsgPic;
  platform::ui::ImageElement mIcon;
  platform::ui::ImageElement mItemBg;
  platform::ui::ImageElement mArrow;
  platform::ui::TextElement mIndexText;
  platform::ui::Button mVoiceBtn, mCopyBtn, mShareBtn, mContinueBtn, mRegenBtn;
  platform::ui::Node mMsgRoot;
  platform::ui::Node mMsgRootRect;
  platform::ui::Node mBtnBgRoot;
  platform::ui::Button mDesBtn;
  platform::ui::Node mDesBtnParent;
  platform::ui::TextElement mBtnTitle;
  platform::ui::TextElement mBtnDesTex;
  platform::ui::ImageElement mBtnTitleIconBg, mBtnTitleIcon;
  platform::ui::Node mBtnClickImg;
  bool mIsExpand = false;
  platform::ui::Node mExpandOpen, mExpandOpenRect, mExpandClose;
  ::ChatMsgDataMgr::ChatMsgPtr mChatMsg;
  float mBtnWidth = 0;
  int mItemIndex = -1;
  bool getData = false;
  std::shared_ptr<::ChatMsgDataMgr> mChatMsgDataMgr;
  std::shared_ptr<::ChatServerMsgMgr> mChatServerMsgMgr;
  std::shared_ptr<TypingBoard> mTyping;
  platform::Handle<ZarnGame::UI::ChatScreen> mScreen;  // hears how the answers it types go
  std::shared_ptr<ChatMsg::LocalPreAnswer> localPreAnswer;
  ::ViewTypeEnum viewTypeEnum = ::ViewTypeEnum::Chat;
  std::unique_ptr<ChatItemExtend> chatItemExtend;
  float MixLineHeight = 50;

  const std::shared_ptr<::ChatMsgDataMgr>& ChatMsgDataMgr() const { return mChatMsgDataMgr; }
  const std::shared_ptr<::ChatServerMsgMgr>& ChatServerMsgMgr() const { return mChatServerMsgMgr; }
  const std::shared_ptr<ChatMsg::LocalPreAnswer>& LocalPreAnswer() const { return localPreAnswer; }
  ::ViewTypeEnum ViewTypeEnum() const { return viewTypeEnum; }

  void Init(ZarnGame::UI::ChatScreen& screen, ButtonAniUtils* button, float btnWidth);
  bool Initialised() const { return chatItemExtend != nullptr; }
  // A chat screen's list item for `msg` at `index`: gives it the ChatItem that types into it
  // (made and initialised once, as wide as the screen's list) and shows the message.
  // Nothing for an item without an object.
  static platform::ui::ListItem Attach(platform::ui::ListView& listView, platform::ui::ListItem item,
                                       const ::ChatMsgDataMgr::ChatMsgPtr& msg, int index,
                                       ZarnGame::UI::ChatScreen& screen);
  void SetItemData(platform::ui::ListView listView, const ::ChatMsgDataMgr::ChatMsgPtr& itemData, int itemIndex);
  void SetData(const ::ChatMsgDataMgr::ChatMsgPtr& itemData, int itemIndex, bool isAni);
  // `typing`: the text is a prefix of an answer still being typed (Markdown still open).
  void SetSize(const std::string& itemMsgData, const PersonInfo* person, bool isAni, bool typing = false);
  void SetChatSize();
  void SetBtnSize(const std::string& itemMsgData);
  void SetAnimation(const std::string& itemMsgData, bool isAni);
  void OnExpandChanged();
  void OnExpandBtnClicked(const platform::ui::Node& obj, const platform::ui::PointerEvent& clickData);
  void OnPress();
  // A window resized after the item was laid out: the item takes the list's new width.
  void Update() override;

  platform::ui::Node Root() const;
  void SetItemHeight(float h) const;

 private:
  void WireElements();
  // The card's rows across the item's width (mBtnWidth).
  void SetCardWidths();
  bool IsUser() const { return mChatMsg && mChatMsg->mPersonId != 0; }
  bool IsCard() const { return mChatMsg && mChatMsg->mMsgType == MsgTypeEnum::Button; }
};
