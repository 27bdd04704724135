/*
 * Composes the request bodies of the server calls, one function per kind of call. Each builder
 * chains the fields it needs on a temporary ServerPara and lets String or StringWithVerifyInfo
 * turn them into the final text, so nothing is kept between calls. SerParaEncrypt stands apart: it
 * seals a finished message and leaves the key in Global::HttpDESKEY. RequestWeb passes many of
 * these builders to its Send, which runs them inside a try block, so an exception thrown while a
 * body is made counts as not sent.
 */
#include "net/SerParaAppend.h"

#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "net/ServerPara.h"
#include "crypto/Envelope.h"

using ZarnGame::Encryption::Envelope;

// The key is requested for the user id stored at this moment, so the id has to be in place before
// a body is sealed.
std::string SerParaAppend::CreateRKey() {
  return Envelope::RequestKey(ZarnGame::Data::ClientStoredServerData::UserID());
}

// Sealing and the global use the same local key, so the two agree for this message. The next call
// overwrites the global, which therefore belongs to the latest sealed body only.
std::string SerParaAppend::SerParaEncrypt(const std::string& message) {
  const std::string key = CreateRKey();
  Global::HttpDESKEY = key;
  return Envelope::SealBody(message, key);
}

// Carries the user's verify info; RequestWeb::CheckServer builds its own body from the time and
// the version alone to leave that out.
std::string SerParaAppend::GetConfig() {
  return ServerPara().AddDefaultVerifyInfo().AddTime().AddApp_version().String(true, true);
}

// Identifies the device and not the user: there is no AddDefaultVerifyInfo, so it also works after
// ReRegister has cleared the stored ids.
std::string SerParaAppend::GetVisitorLogin() {
  return ServerPara()
      .AddDevice_id()
      .AddClient_os()
      .AddChannel()
      .AddImei1_ori()
      .AddImei2_ori()
      .AddMac_ori()
      .AddOaid()
      .AddOp_ver()
      .AddDevice()
      .AddDevice_model()
      .AddApp_version()
      .AddTime()
      .String(true, true);
}

// The first step of the silent re-login. It does carry the verify info of the stored ids, which is
// what lets the server recognise or refuse them.
std::string SerParaAppend::GetVisitorLoginWithData() {
  return ServerPara().AddDefaultVerifyInfo().AddChannel().AddOaid().AddDevice().AddDevice_model().String(true, true);
}

std::string SerParaAppend::GetWXLogin() {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddDevice_id()
      .AddClient_os()
      .AddChannel()
      .AddImei1_ori()
      .AddImei2_ori()
      .AddMac_ori()
      .AddOaid()
      .AddOp_ver()
      .AddDevice()
      .AddDevice_model()
      .AddOpenid()
      .AddUnionid()
      .AddNickname()
      .AddHeadurl()
      .AddAccess_token()
      .AddRefresh_token()
      .AddCode()
      .String(true, true);
}

std::string SerParaAppend::GetUserWXInfo() {
  return ServerPara().AddDefaultVerifyInfo().AddDevice_id().AddSession().AddTime().StringWithVerifyInfo(true, true);
}

// Names the user id and token id itself and finishes with StringWithVerifyInfo instead of adding
// the default verify info. The online-time refresh, the fail keywords, the plan list and the
// account deletion all use it, so a change here reaches all four.
std::string SerParaAppend::CustomDefaulVeryInfo() {
  return ServerPara().AddUser_id().AddToken_id().StringWithVerifyInfo(true, true);
}

std::string SerParaAppend::GetSubsHistroy() { return ServerPara().AddDefaultVerifyInfo().String(true, true); }

std::string SerParaAppend::Subscribe() { return ServerPara().AddDefaultVerifyInfo().AddSub_type().String(true, true); }

std::string SerParaAppend::QuerySubscribe() {
  return ServerPara().AddDefaultVerifyInfo().AddSub_type().AddOut_Trade_no().String(true, true);
}

std::string SerParaAppend::SubscribeClose() {
  return ServerPara().AddDefaultVerifyInfo().AddOut_Trade_no().String(true, true);
}

std::string SerParaAppend::AskQuestion(const std::string& question, const std::string& chat_user,
                                       const std::string& chat_id, const std::string& sKey) {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddQuestion(question)
      .AddChat_User(chat_user)
      .AddChatId(chat_id)
      .AddAskskey(sKey)
      .String(true, true);
}

// The limit and its switch go to AddQuestionTokenLimit together, so the call is made whether or
// not the limit is on.
std::string SerParaAppend::GetPreAnswerData(const PreAnswerData& preAnswerData, bool isOnTokenLimit) {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddRole_Id(preAnswerData.role_id)
      .AddChatId(preAnswerData.chat_id)
      .AddQuestion_Postion(preAnswerData.question_postion)
      .AddQuestionModelId(preAnswerData.question_model_id)
      .AddRequest_id()
      .AddQuestionTokenLimit(preAnswerData.token_limit, isOnTokenLimit)
      .String(true, true);
}

// The flag affects only the video id field; the verify info and the event type are added in either
// case.
std::string SerParaAppend::UserEvent(const std::string& eventType, const std::string& adSource, bool add_ADSource) {
  return ServerPara().AddDefaultVerifyInfo().AddEventType(eventType).AddADVideoID("", add_ADSource).String(true, true);
}

std::string SerParaAppend::GetADFirst() { return ServerPara().AddDefaultVerifyInfo().AddAD_ID().String(true, true); }

// Serves both the click and the reward report of a video. RequestWeb passes the skey stored from
// the RewardVideoFirst answer, which ties both reports to that play.
std::string SerParaAppend::GetADClick_OnReward(const std::string& skey) {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddADkey("")
      .AddADSource("")
      .AddADVideoID("", false)
      .AddADmEcpm("")
      .AddADmReqBiddingType("")
      .AddADskey(skey)
      .String(true, true);
}

// The body of the reward claim. It takes no key from the caller, unlike the click and reward
// reports, and is the only ad body here that calls AddADSign.
std::string SerParaAppend::ShowAD(const std::string& eventType) {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddEventType(eventType)
      .AddADSource("")
      .AddTime()
      .AddADkey("")
      .AddADVideoID("", false)
      .AddADmEcpm("")
      .AddADmReqBiddingType("")
      .AddBd_did()
      .AddADskey("")
      .AddADSign()
      .String(true, true);
}

std::string SerParaAppend::CloseAD() {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddADSource("")
      .AddTime()
      .AddADkey("")
      .AddADskey("")
      .AddADVideoID("", false)
      .String(true, true);
}

// The body of the throttled failed-play report, with device details besides the verify info.
std::string SerParaAppend::GetADFail() {
  return ServerPara()
      .AddDefaultVerifyInfo()
      .AddChannel()
      .AddImei1_ori()
      .AddImei2_ori()
      .AddMac_ori()
      .AddOp_ver()
      .AddApp_version()
      .AddSession()
      .AddDevice_model()
      .AddBd_did()
      .AddDevice()
      .AddOaid()
      .AddDeviceToken()
      .String(true, true);
}
