#pragma once
// One message of a chat screen, its preset details and a chat participant: data only;
// how it is shown and typed belongs to the screen and its items.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "chat/ChatEnums.h"

class ChatMsg {
 public:
  // Preset and question/answer details of a message. Copies of a preset card share the
  // card's record, so it is held by pointer.
  struct LocalPreAnswer {
    int id = 0;
    std::string title;
    std::string icon;  // icon address
    std::string description;
    std::string answer;
    std::string qa_postion;  // the preset's position name as configured
    std::string question;
    int sort = 0;
    int token_limit = 0;
    int chat_role_id = 0;
  };

  int mPersonId = 0;  // 1: the user's question; 0: the assistant's answer or a preset card
  MsgTypeEnum mMsgType = MsgTypeEnum::Str;
  ViewTypeEnum mViewTypeEnum = ViewTypeEnum::Chat;
  std::string mSrtMsg;  // shown text; "." while the answer is still to come
  std::string mAnswerMsg;
  std::string mPicMsgSpriteName;
  bool isGetServerMsg = false;  // the answer text is available
  bool localData = false;  // the answer is local: no server wait, shown whole after a pause
  std::shared_ptr<LocalPreAnswer> localPreAnswer = std::make_shared<LocalPreAnswer>();
  AnswerReasonEnum mReason = AnswerReasonEnum::NONE;
  bool m_Stop = false;  // asks the typing task to stop
  bool mUserStopped = false;  // the user stopped the answer: what is typed stays, marked stopped
  bool complete = false;
  bool typing = false;  // mSrtMsg is the part of the answer typed so far (its Markdown may be open)
  bool mIsExpand = false;
  nlohmann::json sort;  // the card order key
};

class PersonInfo {
 public:
  int mId = 0;
  std::string mName;
  std::string mHeadIcon;  // an icon name
};
