#include "signin/LaunchStart.h"

#include "account/ClientStoredServerData.h"
#include "account/WXLoginInfoBD.h"
#include "app/DataManager.h"
#include "app/GameInit.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "chat/QuestionAllData.h"
#include "net/HttpManager.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Awaitables.h"
#include "support/Log.h"

using ZarnGame::Log;
using ZarnGame::Data::ClientStoredServerData;

void LaunchStart::Init() {
  const bool registering = ClientStoredServerData::IsNotHaveClientData();
  // A user id left without its token cannot sign a request (the authorization needs the
  // token), and registering replaces it anyway: register as a first start.
  if (registering && !ClientStoredServerData::UserID().empty()) ClientStoredServerData::SetUserID("");
  platform::net::Form form;
  try {
    form = ZarnGame::WWWFormUtil::CustomData(registering ? SerParaAppend::GetVisitorLogin()
                                                         : SerParaAppend::GetVisitorLoginWithData());
  } catch (const std::exception& e) {
    Log::E("LaunchStart: the sign-in body could not be made: {0}", e.what());
    return;
  }
  auto self = SelfHandle<LaunchStart>();
  HttpManager::Inst()->GetServerDataWithForm<UserInfoSheet>(
      registering ? SAccount::postUserInfoRegister() : SAccount::postUserInfoLogin(), std::move(form),
      [self](ZarnGame::HttpCallBackArgs* args) {
        if (LaunchStart* launch = self.Get()) launch->Regiter_LoginCallBack(args);
      });
}

void LaunchStart::Regiter_LoginCallBack(ZarnGame::HttpCallBackArgs* args) {
  if (!args || args->HasError) return;
  auto sheet = args->Json2T<UserInfoSheet>();
  if (args->DataError || !sheet) return;
  platform::Spawn(LoginSuccess(std::move(sheet)));
}

void LaunchStart::SetLoginORegisterData(std::shared_ptr<UserInfoSheet> userInfoSheet) {
  if (!userInfoSheet) return;
  GlobalRecords::userData.sUserData = userInfoSheet;
  const UserInfoSheet& sheet = *userInfoSheet;
  if (!sheet.Has("userid") || !sheet.Has("tokenid")) return;
  ClientStoredServerData::SetUserID(sheet.userid);
  ClientStoredServerData::SetTokenID(sheet.tokenid);
  WXLoginInfoBD::SetNickName(sheet.nickname);
  WXLoginInfoBD::SetWxHeadImgurl(sheet.headurl);
  Global::rewardRedCount = sheet.reward_daily_remain;
  if (sheet.Has("subscribe_daily_num")) CheckChatMgr::Subscribe_Daily_Num = sheet.subscribe_daily_num;
  if (sheet.Has("user_type")) CheckChatMgr::user_type = sheet.user_type;
  if (sheet.Has("subscribe_end_day")) CheckChatMgr::subscribe_end_day = sheet.subscribe_end_day;
}

platform::Task<> LaunchStart::LoginSuccess(std::shared_ptr<UserInfoSheet> userInfoSheet) {
  SetLoginORegisterData(userInfoSheet);
  // Before any chat screen exists: the context keepers share these lists from their start.
  QuestionAllData::Inst()->LoadChat_ProData();
  auto self = SelfHandle<LaunchStart>();
  co_await platform::WaitUntil([] { return GameInit::LoadingSuccess(); });
  if (!self) co_return;
  if (ZarnGame::DataManager::Inst()->GetIntValue(kGuideOverKey, 0) == 0) ZarnGame::Notices::ShowView(kGuideViewPath);
  ZarnGame::Notices::ShowView(kBaseViewPath);
}
