#include "membership/WXLogin.h"

#include <nlohmann/json.hpp>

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

std::string Text(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

int Int(const nlohmann::json& j, const char* name) {
  try {
    return std::stoi(Text(j, name));
  } catch (...) {
    return 0;
  }
}

std::string WeChatHost() {
  std::string host = ZarnGame::Settings::Text("/wechat/api_host", kDefaultHost);
  if (host.empty()) host = kDefaultHost;
  if (host.back() != '/') host += '/';
  return host;
}

bool CallBridge(const std::string& method, const platform::NativeArgs& args) {
  try {
    platform::NativeLayer::Inst().CallStatic(platform::NativeClass::WXBridge, method, args);
    return true;
  } catch (const platform::NativeError& e) {
    Log::E("WXLogin: {0} failed: {1}", method, e.what());
    return false;
  }
}

}  // namespace

void WXLogin::Init() {
  if (const ZarnGame::ProjectID* id = ZarnGame::ProjectIDUtil::GetProjectID()) {
    m_appID = id->m_wxAppID;
    m_appSecret = id->m_wxAppSecret;
  }
  const std::string host = WeChatHost();
  getAccess_tokenUrl = host + "sns/oauth2/access_token?appid=";
  loginUrl = host + "sns/userinfo?access_token=";
  // The bind body's WeChat members come from this sign-in.
  auto& sources = ServerParaSources::Current();
  sources.openid = [] { return WXLoginInfoBD::Openid; };
  sources.unionid = [] { return WXLoginInfoBD::Unionid; };
  sources.access_token = [] { return WXLoginInfoBD::Access_token; };
  sources.refresh_token = [] { return WXLoginInfoBD::Refresh_token; };
}

void WXLogin::LoginWx(HttpSendDataCallBack httpSendDataCallBack, platform::ui::Button button) {
  m_HttpSendDataCallBack = std::move(httpSendDataCallBack);
  loginBtn = button;
  OnClickAuthroizeBtn();
}

void WXLogin::OnClickAuthroizeBtn() {
  _busy = CallBridge("AuthronizeWX", {});
  if (!_busy) ZarnGame::Notices::ShowTip("登陆失败", kTipSeconds);
}

void WXLogin::ShowAuthronzeMsg(const std::string& msg) {
  code = msg;
  _restarts = 0;
  OnClickGetAccessToken();
}

void WXLogin::OnClickGetAccessToken() {
  _busy = true;
  platform::Spawn(Exchange(code, ++_generation));
}

platform::Task<> WXLogin::Exchange(std::string authCode, int generation) {
  WXLogin* self = Inst();
  const std::string tokenUrl = self->getAccess_tokenUrl + platform::net::UrlEncode(self->m_appID) +
                               "&secret=" + platform::net::UrlEncode(self->m_appSecret) +
                               "&code=" + platform::net::UrlEncode(authCode) + "&grant_type=authorization_code";
  platform::net::HttpResponse token = co_await platform::net::GetAsync(tokenUrl);
  if (generation != self->_generation) co_return;  // a newer sign-in took over
  auto failed = [self](const platform::net::HttpResponse& r) {
    Log::W("WXLogin: a WeChat request failed: {0}", r.error);
    ZarnGame::Notices::ShowTip("请检查您的设备是否链接网络", kTipSeconds);
    if (++self->_restarts > kMaxRestarts) {
      self->_busy = false;
      return;
    }
    self->OnClickGetAccessToken();
  };
  if (!token.Ok()) co_return failed(token);
  nlohmann::json tj = nlohmann::json::parse(token.body, nullptr, false);
  if (!tj.is_object()) tj = nlohmann::json::object();
  WXLoginInfo info{Text(tj, "access_token"), Text(tj, "refresh_token"), Text(tj, "openid"), Text(tj, "scope"),
                   Text(tj, "unionid"),      Int(tj, "errcode"),        Text(tj, "errmsg")};
  if (info.access_token.empty()) {
    // WeChat refused the code (used, expired, a wrong app): the sign-in ends here.
    Log::W("WXLogin: no access token (errcode {0}: {1})", info.errcode, info.errmsg);
    ZarnGame::Notices::ShowTip("登陆失败", kTipSeconds);
    self->_busy = false;
    co_return;
  }
  self->RequestLoginCodeCallback(info);
  const std::string infoUrl = self->loginUrl + platform::net::UrlEncode(info.access_token) +
                              "&openid=" + platform::net::UrlEncode(info.openid);
  platform::net::HttpResponse profile = co_await platform::net::GetAsync(infoUrl);
  if (generation != self->_generation) co_return;
  if (!profile.Ok()) co_return failed(profile);
  nlohmann::json pj = nlohmann::json::parse(profile.body, nullptr, false);
  if (!pj.is_object()) pj = nlohmann::json::object();
  UserInfo user;
  user.openid = Text(pj, "openid");
  user.nickname = Text(pj, "nickname");
  user.sex = Int(pj, "sex");
  user.province = Text(pj, "province");
  user.city = Text(pj, "city");
  user.country = Text(pj, "country");
  user.headimgurl = Text(pj, "headimgurl");
  user.unionid = Text(pj, "unionid");
  self->RequestUserInfoCallBack(user);
}

void WXLogin::RequestLoginCodeCallback(const WXLoginInfo& w) {
  WXLoginInfoBD::Access_token = w.access_token;
  WXLoginInfoBD::Refresh_token = w.refresh_token;
  WXLoginInfoBD::Openid = w.openid;
  WXLoginInfoBD::Unionid = w.unionid;
  WXLoginInfoBD::Errcode = std::to_string(w.errcode);
}

void WXLogin::RequestUserInfo(const WXLoginInfo& wXLoginInfo) {
  RequestLoginCodeCallback(wXLoginInfo);
  OnClickGetAccessToken();
}

void WXLogin::RequestUserInfoCallBack(const UserInfo& userInfo) {
  WXLoginInfoBD::SetNickName(userInfo.nickname);
  WXLoginInfoBD::SetWxHeadImgurl(userInfo.headimgurl);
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
  try {
    form = ZarnGame::WWWFormUtil::CustomData(SerParaAppend::GetWXLogin());
  } catch (const std::exception& e) {
    Log::E("WXLogin: the bind body could not be made: {0}", e.what());
    _busy = false;
    return;
  }
  HttpManager::Inst()->GetServerDataWithForm<UserInfoSheet>(
      SAccount::WeixinUpdate(), std::move(form),
      [](ZarnGame::HttpCallBackArgs* args) {
        WXLogin* self = Inst();
        self->_busy = false;
        if (auto cb = self->m_HttpSendDataCallBack) cb(args);
      },
      false,
      // A refusal keeps the sign-in view open (the request engine showed the server's message).
      [](ZarnGame::HttpCallBackArgs*) { Inst()->_busy = false; },
      [] {
        Inst()->_busy = false;
        ZarnGame::Notices::ShowTip("请检查您的设备是否链接网络", kTipSeconds);
      });
}

std::string WXLogin::GetWxNickName() const { return WXLoginInfoBD::NickName(); }

std::string WXLogin::ShareTextFor(const std::string& text) {
  if (CheckChatMgr::user_type != 0) return text;
  return text + "该信息由智能助手智能生成，下载app体验精彩AI互动，下载链接:" +
         GlobalRecords::gameConfig.land_page_url;
}

void WXLogin::OnClickShareHY(const std::string& text) { CallBridge("ShareText", {ShareTextFor(text), std::string("0")}); }

void WXLogin::OnClickSharePYQ() {
  if (!CallBridge("regToWx", {platform::NativeLayer::Inst().CurrentActivity()})) return;
  CallBridge("SharePic", {std::string("1"), platform::PersistentDataPath() + "/onMobileSavedScreen.png"});
}

std::string WXLogin::QrImageAddress(const std::string& html) {
  const size_t at = html.find("<img src=");
  if (at == std::string::npos || at + 12 > html.size()) return {};
  const size_t end = html.find('"', at + 12);
  if (end == std::string::npos) return {};
  return html.substr(at + 12, end - at - 12);
}

void WXLogin::StartInitErWeiMa() {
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
