/*
 * Carries a WeChat authorisation code through to the server bind and reports the end to the
 * caller. LoginWx stores the callbacks and calls the native bridge; the code returns through
 * ShowAuthronzeMsg, and OnClickGetAccessToken then binds at once or runs the coroutines Exchange
 * and ReadProfile first. Their results reach the bind body through the static members of
 * WXLoginInfoBD. _generation lets a suspended exchange notice that a newer one has started, and
 * _restarts bounds the resends. The sharing and QR functions at the end use none of this state.
 */
#include "membership/WXLogin.h"

#include <nlohmann/json.hpp>

#include "platform/core/JsonRead.h"

#include "account/ClientStoredServerData.h"
#include "account/WXLoginInfoBD.h"
#include "app/Notices.h"
#include "chat/CheckChatMgr.h"
#include "net/HttpManager.h"
#include "net/ProjectID.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/ServerPara.h"
#include "net/UserData.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Files.h"
#include "platform/native/NativeClassNames.h"
#include "platform/native/NativeLayer.h"
#include "platform/net/HttpClient.h"
#include "support/Log.h"
#include "support/Settings.h"

using ZarnGame::Log;

namespace {

constexpr const char* kDefaultHost = "https://api.weixin.qq.com/";
constexpr float kTipSeconds = 2.5f;

// Paths are appended without a leading slash, so the host has to end in one. The empty check comes
// first because back() on an empty string is undefined.
std::string WeChatHost() {
  std::string host = ZarnGame::Settings::Text("/wechat/api_host", kDefaultHost);
  if (host.empty()) host = kDefaultHost;
  if (host.back() != '/') host += '/';
  return host;
}

// Turns a NativeError into a logged false, so that callers can branch on it; other exceptions pass
// through.
bool CallBridge(const std::string& method, const platform::NativeArgs& args) {
  try {
    platform::NativeLayer::Inst().CallStatic(platform::NativeClass::WXBridge, method, args);
    return true;
  } catch (const platform::NativeError& e) {
    Log::E("WXLogin: {0} failed: {1}", method, e.what());
    return false;
  }
}

// A member that must be a text when present; false when it is of another type.
bool TextMember(const nlohmann::json& j, const char* name, std::string& out) {
  auto it = j.find(name);
  // Absent and null are accepted and leave out untouched, so a caller that requires the member
  // must also check for an empty text. The readers below clear their record first, or old values
  // would survive.
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// Same contract as TextMember: 2.0 or "2" is refused as mistyped, a missing member keeps the
// caller's value.
bool IntMember(const nlohmann::json& j, const char* name, int& out) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  out = it->get<int>();
  return true;
}

// WeChat's error form: a non-zero errcode instead of the record.
bool IsRefusal(const nlohmann::json& j) {
  int errcode = 0;
  // A mistyped errcode is no refusal either; the body is then judged as a record and is Unusable
  // if the required members are missing.
  return IntMember(j, "errcode", errcode) && errcode != 0;
}

}  // namespace

void WXLogin::Init() {
  if (const ZarnGame::ProjectID* id = ZarnGame::ProjectIDUtil::GetProjectID()) {
    m_appID = id->m_wxAppID;
    m_appSecret = id->m_wxAppSecret;
  }
  // The project's secret goes before the setting. Whether m_appSecret ends up empty decides the
  // whole route, through ServerExchanges().
  if (m_appSecret.empty()) m_appSecret = ZarnGame::Settings::Text("/wechat/app_secret");
  const std::string host = WeChatHost();
  getAccess_tokenUrl = host + "sns/oauth2/access_token?appid=";
  loginUrl = host + "sns/userinfo?access_token=";
  // The bind body's WeChat members come from this sign-in.
  auto& sources = ServerParaSources::Current();
  // The sources are functions rather than values, so a bind body made later sees what the latest
  // sign-in stored. wx_code yields an empty text when the exchange is done here, where the code is
  // spent before the bind.
  sources.openid = [] { return WXLoginInfoBD::Openid; };
  sources.unionid = [] { return WXLoginInfoBD::Unionid; };
  sources.access_token = [] { return WXLoginInfoBD::Access_token; };
  sources.refresh_token = [] { return WXLoginInfoBD::Refresh_token; };
  sources.wx_code = [] { return Inst()->ServerExchanges() ? Inst()->code : std::string(); };
}

void WXLogin::LoginWx(HttpSendDataCallBack httpSendDataCallBack, platform::ui::Button button,
                      BusyCallBack busyCallBack) {
  // A new call replaces the callbacks and the button, so an answer still under way reports to the
  // newest caller.
  m_HttpSendDataCallBack = std::move(httpSendDataCallBack);
  m_busyCallBack = std::move(busyCallBack);
  loginBtn = button;
  OnClickAuthroizeBtn();
}

void WXLogin::OnClickAuthroizeBtn() {
  // Nothing is marked busy yet, so a failed bridge call needs just the tip and no Fail.
  if (!CallBridge("AuthronizeWX", {})) ZarnGame::Notices::ShowTip(kRefusedTip, kTipSeconds);
}

void WXLogin::ShowAuthronzeMsg(const std::string& msg) {
  // A fresh code gets a full allowance of resends. The reset sits here and not in
  // OnClickGetAccessToken, because Exchange calls that again after a network failure and the count
  // would never reach its limit.
  code = msg;
  _restarts = 0;
  OnClickGetAccessToken();
}

void WXLogin::OnClickGetAccessToken() {
  SetBusy(true);
  // Raised before the spawn, so that an earlier Exchange or ReadProfile stops when it resumes:
  // both compare the number they were given with this one.
  ++_generation;
  if (ServerExchanges()) return SendBind();
  platform::Spawn(Exchange(code, _generation));
}

void WXLogin::SetBusy(bool busy) {
  _busy = busy;
  if (loginBtn) loginBtn.SetInteractable(!busy);
  if (m_busyCallBack) m_busyCallBack(busy);
}

void WXLogin::Fail(const char* tip) {
  ZarnGame::Notices::ShowTip(tip, kTipSeconds);
  SetBusy(false);
}

bool WXLogin::MayRestart() {
  // With kMaxRestarts at 3, the first three failures in a row return true and the fourth ends the
  // sign-in, so a leg is sent at most four times.
  if (++_restarts > kMaxRestarts) {
    Fail(kNetworkTip);
    return false;
  }
  ZarnGame::Notices::ShowTip(kNetworkTip, kTipSeconds);
  return true;
}

WXLogin::Answer WXLogin::ReadLoginInfo(const std::string& body, WXLoginInfo& out) {
  const nlohmann::json j = platform::ReadJson(body);
  if (!j.is_object()) return Answer::Unusable;
  out = {};
  if (IsRefusal(j)) {
    IntMember(j, "errcode", out.errcode);
    TextMember(j, "errmsg", out.errmsg);
    return Answer::Refused;
  }
  const bool typed = TextMember(j, "access_token", out.access_token) &&
                     TextMember(j, "refresh_token", out.refresh_token) && TextMember(j, "openid", out.openid) &&
                     TextMember(j, "scope", out.scope) && TextMember(j, "unionid", out.unionid);
  // access_token and openid are required because the profile request is built from them;
  // refresh_token, scope and unionid may be absent.
  return typed && !out.access_token.empty() && !out.openid.empty() ? Answer::Ok : Answer::Unusable;
}

WXLogin::Answer WXLogin::ReadUserInfo(const std::string& body, UserInfo& out) {
  const nlohmann::json j = platform::ReadJson(body);
  if (!j.is_object()) return Answer::Unusable;
  out = {};
  if (IsRefusal(j)) return Answer::Refused;
  const bool typed = TextMember(j, "openid", out.openid) && TextMember(j, "nickname", out.nickname) &&
                     IntMember(j, "sex", out.sex) && TextMember(j, "province", out.province) &&
                     TextMember(j, "city", out.city) && TextMember(j, "country", out.country) &&
                     TextMember(j, "headimgurl", out.headimgurl) && TextMember(j, "unionid", out.unionid);
  // privilege is a list of texts; only its type is checked.
  auto privilege = j.find("privilege");
  const bool privilegeTyped = privilege == j.end() || privilege->is_null() || privilege->is_array();
  // nickname has to be present, yet an empty or null one passes; openid has to hold text because
  // ReadProfile compares it with the token's.
  return typed && privilegeTyped && !out.openid.empty() && j.contains("nickname") ? Answer::Ok : Answer::Unusable;
}

bool WXLogin::IsBound(const UserInfoSheet* sheet) {
  return sheet && sheet->Has("userid") && sheet->Has("tokenid") && !sheet->userid.empty() &&
         !sheet->tokenid.empty() && sheet->bind_weixin != 0;
}

// The code is taken by value, because the coroutine outlives the call that spawned it and
// self->code may change during the wait.
platform::Task<> WXLogin::Exchange(std::string authCode, int generation) {
  WXLogin* self = Inst();
  const std::string tokenUrl = self->getAccess_tokenUrl + platform::net::UrlEncode(self->m_appID) +
                               "&secret=" + platform::net::UrlEncode(self->m_appSecret) +
                               "&code=" + platform::net::UrlEncode(authCode) + "&grant_type=authorization_code";
  platform::net::HttpResponse token = co_await platform::net::GetAsync(tokenUrl);
  if (generation != self->_generation) co_return;  // a newer sign-in took over
  if (token.networkError) {
    Log::W("WXLogin: the token request failed: {0}", token.error);
    // A request that got no answer left the code unused: the same code again.
    if (self->MayRestart()) self->OnClickGetAccessToken();
    co_return;
  }
  if (token.httpError) {
    Log::W("WXLogin: WeChat answered the token request with {0}", token.error);
    co_return self->Fail(kWeChatDownTip);
  }
  WXLoginInfo info;
  switch (ReadLoginInfo(token.body, info)) {
    case Answer::Refused:
      Log::W("WXLogin: no access token (errcode {0}: {1})", info.errcode, info.errmsg);
      co_return self->Fail(kRefusedTip);
    case Answer::Unusable:
      Log::W("WXLogin: the token answer is not one WeChat documents");
      co_return self->Fail(kWeChatBadTip);
    case Answer::Ok: break;
  }
  // Stores the tokens for the bind body, then gives the profile leg its own allowance: two failed
  // token requests do not reduce its three resends. ReadProfile keeps the generation, being part
  // of the same sign-in.
  self->RequestLoginCodeCallback(info);
  self->_restarts = 0;
  platform::Spawn(ReadProfile(std::move(info), generation));
}

platform::Task<> WXLogin::ReadProfile(WXLoginInfo info, int generation) {
  WXLogin* self = Inst();
  const std::string infoUrl = self->loginUrl + platform::net::UrlEncode(info.access_token) +
                              "&openid=" + platform::net::UrlEncode(info.openid);
  platform::net::HttpResponse profile = co_await platform::net::GetAsync(infoUrl);
  if (generation != self->_generation) co_return;
  if (profile.networkError) {
    Log::W("WXLogin: the profile request failed: {0}", profile.error);
    // The code is spent; the token still reads the profile.
    if (self->MayRestart()) platform::Spawn(ReadProfile(std::move(info), generation));
    co_return;
  }
  if (profile.httpError) {
    Log::W("WXLogin: WeChat answered the profile request with {0}", profile.error);
    co_return self->Fail(kWeChatDownTip);
  }
  UserInfo user;
  switch (ReadUserInfo(profile.body, user)) {
    case Answer::Refused: Log::W("WXLogin: WeChat refused the profile"); co_return self->Fail(kRefusedTip);
    case Answer::Unusable:
      Log::W("WXLogin: the profile answer is not one WeChat documents");
      co_return self->Fail(kWeChatBadTip);
    case Answer::Ok: break;
  }
  // Without this check the bind could pair one account's tokens with another account's nickname
  // and head image.
  if (user.openid != info.openid) {
    Log::W("WXLogin: the profile is of another WeChat account");
    co_return self->Fail(kWeChatBadTip);
  }
  self->RequestUserInfoCallBack(user);
}

void WXLogin::RequestLoginCodeCallback(const WXLoginInfo& w) {
  WXLoginInfoBD::Access_token = w.access_token;
  WXLoginInfoBD::Refresh_token = w.refresh_token;
  WXLoginInfoBD::Openid = w.openid;
  WXLoginInfoBD::Unionid = w.unionid;
  WXLoginInfoBD::Errcode = std::to_string(w.errcode);
}

// Enters at the profile leg with tokens the caller already has, so it does for itself what
// ShowAuthronzeMsg and OnClickGetAccessToken do on the other route: reset the resends, mark busy
// and raise the generation.
void WXLogin::RequestUserInfo(const WXLoginInfo& wXLoginInfo) {
  RequestLoginCodeCallback(wXLoginInfo);
  _restarts = 0;
  SetBusy(true);
  platform::Spawn(ReadProfile(wXLoginInfo, ++_generation));
}

void WXLogin::RequestUserInfoCallBack(const UserInfo& userInfo) {
  WXLoginInfoBD::SetNickName(userInfo.nickname);
  WXLoginInfoBD::SetWxHeadImgurl(userInfo.headimgurl);
  // The download runs beside the bind; its failure is logged and does not end the sign-in.
  if (!userInfo.headimgurl.empty()) platform::Spawn(DownLoadHeadImg(userInfo.headimgurl));
  SendBind();
}

platform::Task<> WXLogin::DownLoadHeadImg(std::string url) {
  platform::net::HttpImageResponse r = co_await platform::net::GetImageAsync(std::move(url));
  if (!r.image) {
    Log::W("WXLogin: the head image did not arrive: {0}", r.response.error);
    co_return;
  }
  // The service sends PNG; anything else is kept out rather than stored under a PNG name.
  const std::string& bytes = r.image->bytes;
  // Compares the first four bytes of the eight-byte PNG signature; the length check refuses
  // anything shorter than the whole of it. The hex escape ends before P, which is no hex digit.
  if (bytes.size() < 8 || bytes.compare(0, 4, "\x89PNG") != 0) {
    Log::W("WXLogin: the head image is not a PNG; not stored");
    co_return;
  }
  std::string error;
  if (!platform::Files::WriteBytes(platform::PersistentDataPath() + kHeadImgFile,
                                   std::vector<uint8_t>(bytes.begin(), bytes.end()), &error))
    Log::W("WXLogin: the head image could not be written: {0}", error);
}

void WXLogin::SendBind() {
  platform::net::Form form;
  // The sign-in is already busy here, so an exception that escaped while the body is built would
  // leave the button locked.
  try {
    form = ZarnGame::WWWFormUtil::CustomData(SerParaAppend::GetWXLogin());
  } catch (const std::exception& e) {
    Log::E("WXLogin: the bind body could not be made: {0}", e.what());
    Fail(kBindFailedTip);
    return;
  }
  HttpManager::Inst()->GetServerDataWithForm<UserInfoSheet>(
      SAccount::WeixinUpdate(), std::move(form),
      [](ZarnGame::HttpCallBackArgs* args) {
        WXLogin* self = Inst();
        const auto sheet = args->Json2T<UserInfoSheet>();
        if (!IsBound(sheet.get())) {
          Log::W("WXLogin: the bind answer holds no bound account");
          return self->Fail(kBindFailedTip);
        }
        if (self->ServerExchanges()) {
          // The code is spent; the profile is WeChat's, as the server read it.
          self->code.clear();
          WXLoginInfoBD::SetNickName(sheet->nickname);
          WXLoginInfoBD::SetWxHeadImgurl(sheet->headurl);
          if (!sheet->headurl.empty()) platform::Spawn(DownLoadHeadImg(sheet->headurl));
        }
        // Unlocks before the callback, so that a sign-in started from inside it is not marked idle
        // afterwards. The callback is copied to a local because LoginWx may replace the member
        // while it runs.
        self->SetBusy(false);
        if (auto cb = self->m_HttpSendDataCallBack) cb(args);
      },
      false,
      // A refusal keeps the sign-in view open: the request engine showed the server's
      // message, and the network tip came with the give-up below.
      [](ZarnGame::HttpCallBackArgs* args) {
        WXLogin* self = Inst();
        const bool told = args->Failure == ZarnGame::HttpFailureType::ServerError ||
                          args->Failure == ZarnGame::HttpFailureType::Transport;
        if (told) self->SetBusy(false);
        else self->Fail(kBindFailedTip);
      },
      [] { ZarnGame::Notices::ShowTip(kNetworkTip, kTipSeconds); });
}

std::string WXLogin::GetWxNickName() const { return WXLoginInfoBD::NickName(); }

std::string WXLogin::ShareTextFor(const std::string& text) {
  // WXLoginView::OnBindAnswer updates user_type, so the ending disappears once an account with a
  // type other than 0 has signed in.
  if (CheckChatMgr::user_type != 0) return text;
  return text + "该信息由智能助手智能生成，下载app体验精彩AI互动，下载链接:" +
         GlobalRecords::gameConfig.land_page_url;
}

void WXLogin::OnClickShareHY(const std::string& text) { CallBridge("ShareText", {ShareTextFor(text), std::string("0")}); }

void WXLogin::OnClickSharePYQ() {
  if (!CallBridge("regToWx", {platform::NativeLayer::Inst().CurrentActivity()})) return;
  CallBridge("SharePic", {std::string("1"), platform::PersistentDataPath() + "/onMobileSavedScreen.png"});
}

// The search text has 9 characters; 12 also skips the opening quote and the two slashes of an
// address without protocol. With src="//host/a.png" the result starts at the h and stops before
// the closing quote: host/a.png.
std::string WXLogin::QrImageAddress(const std::string& html) {
  const size_t at = html.find("<img src=");
  if (at == std::string::npos || at + 12 > html.size()) return {};
  const size_t end = html.find('"', at + 12);
  if (end == std::string::npos) return {};
  return html.substr(at + 12, end - at - 12);
}

void WXLogin::StartInitErWeiMa() {
  // The ampersand is written as %26 so that fathid stays inside the QR text: user 42 gives a text
  // ending in &fathid=42, where a plain & would make fathid a parameter of the QR service.
  const std::string url = WeChatHost() + "api/qrcode/code?text=" +
                          platform::net::UrlEncode(ZarnGame::Data::ClientStoredServerData::ShareUrl()) + "%26fathid=" +
                          platform::net::UrlEncode(ZarnGame::Data::ClientStoredServerData::UserID());
  platform::Spawn(FetchQr(url));
}

platform::Task<> WXLogin::FetchQr(std::string page) {
  platform::net::HttpResponse html = co_await platform::net::GetAsync(std::move(page));
  if (!html.Ok()) {
    Log::W("WXLogin: the QR page did not arrive: {0}", html.error);
    co_return;
  }
  std::string address = QrImageAddress(html.body);
  if (address.empty()) {
    Log::W("WXLogin: the QR page names no image");
    co_return;
  }
  // The service writes the address without its protocol.
  if (address.find("://") == std::string::npos) address = WeChatHost().substr(0, WeChatHost().find("//")) + "//" + address;
  platform::net::HttpImageResponse img = co_await platform::net::GetImageAsync(address);
  // The null test has to come first, as bytes is read through image. A body shorter than four
  // bytes compares unequal and is refused too.
  if (!img.image || img.image->bytes.compare(0, 4, "\x89PNG") != 0) {
    Log::W("WXLogin: the QR image did not arrive as a PNG");
    co_return;
  }
  const std::string& bytes = img.image->bytes;
  std::string error;
  if (!platform::Files::WriteBytes(platform::PersistentDataPath() + kShareImgFile,
                                   std::vector<uint8_t>(bytes.begin(), bytes.end()), &error))
    Log::W("WXLogin: the QR image could not be written: {0}", error);
}
