#include "server/WeChatApi.h"

#include <nlohmann/json.hpp>

#include "net/crypto/MD5Encrypt.h"
#include "server/AppApi.h"
#include "server/WebText.h"
#include "support/Settings.h"

namespace sandbox {

using ZarnGame::Encryption::MD5Encrypt;

namespace {

HttpResponse Error(int code, const char* message) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["errcode"] = code;
  j["errmsg"] = message;
  return HttpResponse::Json(j.dump());
}

std::string Param(const std::vector<QueryItem>& items, const char* name) {
  const QueryItem* item = WebText::Find(items, name);
  return item ? item->value : std::string();
}

}  // namespace

std::string WeChatApi::OpenidOf(const std::string& code) {
  const std::string account = code.substr(0, code.find('.'));
  return "o" + MD5Encrypt::Md5("openid:" + account).substr(0, 27);
}

std::string WeChatApi::NicknameOf(const std::string& openid) {
  std::string tail = openid.size() >= 4 ? openid.substr(openid.size() - 4) : openid;
  for (auto& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "微信用户" + tail;
}

HttpResponse WeChatApi::AccessToken(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Error(40002, "invalid query");
  if (Param(*items, "appid") != ZarnGame::Settings::Text("/wechat/app_id")) return Error(40013, "invalid appid");
  if (Param(*items, "secret") != ZarnGame::Settings::Text("/wechat/app_secret")) {
    return Error(40125, "invalid appsecret");
  }
  if (Param(*items, "grant_type") != "authorization_code") return Error(40002, "invalid grant_type");
  const std::string code = Param(*items, "code");
  if (code.empty() || code.size() > 256) return Error(40029, "invalid code");
  Store::Transaction tx(store_);
  if (store_.FindWxGrantByCode(code)) return Error(40163, "code been used");

  WxGrantRow grant;
  grant.code = code;
  grant.openid = OpenidOf(code);
  grant.unionid = "u" + MD5Encrypt::Md5("unionid:" + grant.openid).substr(0, 27);
  grant.accessToken = RandomHex(24);
  grant.refreshToken = RandomHex(24);
  grant.created = clock_.UnixSeconds();
  store_.InsertWxGrant(grant);
  tx.Commit();

  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["access_token"] = grant.accessToken;
  j["expires_in"] = kTokenSeconds;
  j["refresh_token"] = grant.refreshToken;
  j["openid"] = grant.openid;
  j["scope"] = "snsapi_userinfo";
  j["unionid"] = grant.unionid;
  return HttpResponse::Json(j.dump());
}

HttpResponse WeChatApi::UserInfo(const HttpRequest& request, const std::string& base) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Error(40002, "invalid query");
  const auto grant = store_.FindWxGrantByToken(Param(*items, "access_token"));
  if (!grant || Param(*items, "access_token").empty()) return Error(40001, "invalid credential, access_token is invalid");
  if (clock_.UnixSeconds() - grant->created > kTokenSeconds) return Error(42001, "access_token expired");
  if (Param(*items, "openid") != grant->openid) return Error(40003, "invalid openid");

  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["openid"] = grant->openid;
  j["nickname"] = NicknameOf(grant->openid);
  j["sex"] = 0;
  j["province"] = "上海";
  j["city"] = "上海";
  j["country"] = "中国";
  j["headimgurl"] = base + "sns/headimg/" + grant->openid + ".png";
  j["privilege"] = nlohmann::ordered_json::array();
  j["unionid"] = grant->unionid;
  return HttpResponse::Json(j.dump());
}

}  // namespace sandbox
