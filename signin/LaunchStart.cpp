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
#include "popups/RetryView.h"
#include "support/Log.h"
#include "support/Singletons.h"
#include "support/TimeUtil.h"

using ZarnGame::Log;
using ZarnGame::Data::ClientStoredServerData;

void LaunchStart::Init() {
  _finished = false;
  // Decided once and captured below: OnSignInError must know which call was sent, not what the
  // store holds by the time the error arrives.
  const bool registering = ClientStoredServerData::IsNotHaveClientData();
  // A user id left without its token cannot sign a request (the authorization needs the
  // token), and registering replaces it anyway: register as a first start.
  if (registering && !ClientStoredServerData::UserID().empty()) ClientStoredServerData::SetUserID("");
  platform::net::Form form;
  // No request is out yet when the body fails to build, so no callback would report it; Fail has
  // to be called directly.
  try {
    form = ZarnGame::WWWFormUtil::CustomData(registering ? SerParaAppend::GetVisitorLogin()
                                                         : SerParaAppend::GetVisitorLoginWithData());
  } catch (const std::exception& e) {
    Log::E("LaunchStart: the sign-in body could not be made: {0}", e.what());
    Fail(SignInFailure::Server);
    return;
  }
  auto self = SelfHandle<LaunchStart>();
  HttpManager::Inst()->GetServerDataWithForm<UserInfoSheet>(
      registering ? SAccount::postUserInfoRegister() : SAccount::postUserInfoLogin(), std::move(form),
      [self](ZarnGame::HttpCallBackArgs* args) {
        if (LaunchStart* launch = self.Get()) launch->Regiter_LoginCallBack(args);
      },
      false,
      [self, registering](ZarnGame::HttpCallBackArgs* args) {
        if (LaunchStart* launch = self.Get()) launch->OnSignInError(args, registering);
      },
      [self] {
        if (LaunchStart* launch = self.Get()) launch->Fail(SignInFailure::Network);
      });
}

void LaunchStart::Regiter_LoginCallBack(ZarnGame::HttpCallBackArgs* args) {
  if (_finished) return;
  auto sheet = args && !args->HasError ? args->Json2T<UserInfoSheet>() : nullptr;
  if (!args || args->HasError) {
    Fail(SignInFailure::Network);
    return;
  }
  // Ids of the wrong shape are never stored; an answer without ids keeps the stored ones,
  // which a first start does not have.
  auto badId = [&](const char* member, const std::string& id) {
    // An id the answer leaves out is not a bad one; only an id that is present and fails
    // IsIdentityText counts.
    return sheet->Has(member) && !ClientStoredServerData::IsIdentityText(id);
  };
  // The null check on sheet stands before the badId calls because they dereference it. With stored
  // ids, an answer holding a good userid and no tokenid passes here, and SetLoginORegisterData
  // then stores neither; on a first start the same answer fails in IsValidIdentity.
  if (args->DataError || !sheet || badId("userid", sheet->userid) || badId("tokenid", sheet->tokenid) ||
      (ClientStoredServerData::IsNotHaveClientData() && !IsValidIdentity(*sheet))) {
    Log::E("LaunchStart: the sign-in answer carries no usable identity");
    Fail(SignInFailure::Server);
    return;
  }
  // Set before the task is spawned, so a second callback of this attempt cannot run LoginSuccess
  // again.
  _finished = true;
  platform::Spawn(LoginSuccess(std::move(sheet)));
}

bool LaunchStart::IsValidIdentity(const UserInfoSheet& sheet) {
  return sheet.Has("userid") && sheet.Has("tokenid") && ClientStoredServerData::IsIdentityText(sheet.userid) &&
         ClientStoredServerData::IsIdentityText(sheet.tokenid);
}

void LaunchStart::OnSignInError(ZarnGame::HttpCallBackArgs* args, bool registering) {
  if (_finished) return;
  if (args && args->HasError) {
    Fail(args->IsTransportFailure() ? SignInFailure::Network : SignInFailure::Server);
    return;
  }
  // The server refused the stored identity (it lost the user, or the token was rotated),
  // or the stored token is too short to sign a request with: forget it and register as a
  // new device, once a start.
  const bool refused = args && (args->HasDataError || args->Failure == ZarnGame::HttpFailureType::NotSent);
  // A refused registration has no stored identity to forget and goes straight to Fail. The flag is
  // set before Init runs again, so a refusal of the new registration, or of a later sign-in in the
  // same start, ends in Fail instead of a loop.
  if (!registering && refused && !s_registeredAfterRefusal) {
    Log::W("LaunchStart: the stored identity was refused ({0}); registering anew", args->dataCode);
    s_registeredAfterRefusal = true;
    ClientStoredServerData::SetUserID("");
    ClientStoredServerData::SetTokenID("");
    Init();
    return;
  }
  Fail(SignInFailure::Server);
}

void LaunchStart::Fail(SignInFailure why) {
  if (_finished) return;
  _finished = true;
  Log::E("LaunchStart: sign-in failed ({0})", why == SignInFailure::Network ? "network" : "server");
  ZarnGame::RetryViewData data;
  if (why == SignInFailure::Network) {
    data.title = kNetworkFailTitle;
    data.message = kNetworkFailText;
  } else {
    data.title = kServerFailTitle;
    data.message = kServerFailText;
  }
  auto self = SelfHandle<LaunchStart>();
  // A retry is a whole new attempt: Init clears _finished and looks at the stored ids again.
  // s_registeredAfterRefusal keeps its value across retries.
  data.retry = [self] {
    if (LaunchStart* launch = self.Get()) launch->Init();
  };
  ZarnGame::Notices::ShowView(kRetryViewPath, data);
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
  // The day of this sign-in: the ad manager tells the day's limit from a new day by it.
  ZarnGame::TimeUtil::loginTime = ZarnGame::TimeUtil::Now();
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
  // The component may have been destroyed during the wait; then no screen is opened.
  if (!self) co_return;
  // An unset key reads as 0, so the guide shows until another value is stored; the tab shell opens
  // either way.
  if (ZarnGame::DataManager::Inst()->GetIntValue(kGuideOverKey, 0) == 0) ZarnGame::Notices::ShowView(kGuideViewPath);
  ZarnGame::Notices::ShowView(kBaseViewPath);
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { LaunchStart::ResetStart(); });
}  // namespace
