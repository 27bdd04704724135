#include "server/WeChatApi.h"

#include <nlohmann/json.hpp>

#include "crypto/MD5Encrypt.h"
#include "server/AppApi.h"
#include "server/Png.h"
#include "server/WebText.h"
#include "support/Settings.h"

namespace sandbox {

using ZarnGame::Encryption::MD5Encrypt;

namespace {

// Builds the JSON body for a refusal. The ordered object keeps insertion order, so errcode comes
// before errmsg.
HttpResponse Error(int code, const char* message) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["errcode"] = code;
  j["errmsg"] = message;
  return HttpResponse::Json(j.dump());
}

// Gives an empty string both for a missing parameter and for one sent empty, so callers test only
// for emptiness.
std::string Param(const std::vector<QueryItem>& items, const char* name) {
  const QueryItem* item = WebText::Find(items, name);
  return item ? item->value : std::string();
}

}  // namespace

// Hashes only the part before the first '.', so "desktop" and a code such as "desktop.1a2b" give
// the same openid. Without a dot, find returns npos and the whole name is hashed. Changing the
// prefix or the cut would give every account a new openid.
std::string WeChatApi::OpenidOf(const std::string& account) {
  return "o" + MD5Encrypt::Md5("openid:" + account.substr(0, account.find('.'))).substr(0, 27);
}

// Takes the last four characters in upper case, so an openid ending in "3fa9" gives the suffix
// "3FA9"; a shorter openid is used whole. The cast to unsigned char is needed because toupper is
// undefined for negative values.
std::string WeChatApi::NicknameOf(const std::string& openid) {
  std::string tail = openid.size() >= 4 ? openid.substr(openid.size() - 4) : openid;
  for (auto& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "微信用户" + tail;
}

// Joins without adding a separator, so `base` has to end in a slash.
std::string WeChatApi::HeadUrlOf(const std::string& openid, const std::string& base) {
  return base + "sns/headimg/" + openid + ".png";
}

namespace {
// An account name as a code may carry it: letters, digits, '-' and '_', at most 64.
bool SafeAccount(const std::string& name) {
  // Refusing '.' keeps the account recoverable from a code, which joins the account and a random
  // part with a dot.
  if (name.empty() || name.size() > 64) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

// The account a desktop stand-in names; "desktop" when it names none.
std::optional<std::string> AccountOf(const std::vector<QueryItem>& items) {
  std::string account = Param(items, "account");
  if (account.empty()) account = "desktop";
  if (!SafeAccount(account)) return std::nullopt;
  return account;
}

}  // namespace

HttpResponse WeChatApi::DesktopCode(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Error(40002, "invalid query");
  const std::string appid = Param(*items, "appid");
  if (appid != ZarnGame::Settings::Text("/wechat/app_id")) return Error(40013, "invalid appid");
  const auto account = AccountOf(*items);
  if (!account) return Error(40002, "invalid account");
  WxCodeRow issued;
  // The random part makes each code distinct for the same account, and the readable prefix is what
  // OpenidOf would cut back to.
  issued.code = *account + "." + RandomHex(12);
  issued.account = *account;
  issued.appid = appid;
  issued.issued = clock_.UnixSeconds();
  // The code is stored before it is answered, because ExchangeCode refuses one it cannot find.
  store_.InsertWxCode(issued);
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["code"] = issued.code;
  return HttpResponse::Json(j.dump());
}

HttpResponse WeChatApi::DesktopSession(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Error(40002, "invalid query");
  const auto account = AccountOf(*items);
  if (!account) return Error(40002, "invalid account");
  WxSessionRow session;
  session.session = RandomHex(24);
  session.account = *account;
  session.created = clock_.UnixSeconds();
  store_.InsertWxSession(session);
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["session"] = session.session;
  // Only the creation time is stored; SessionAccount applies this same limit when the session is
  // used.
  j["expires_in"] = kSessionSeconds;
  return HttpResponse::Json(j.dump());
}

// Unknown, empty and expired sessions all give nullopt, so the caller cannot tell them apart. A
// session exactly kSessionSeconds old still counts.
std::optional<std::string> WeChatApi::SessionAccount(Store& store, const SandboxClock& clock,
                                                     const std::string& session) {
  if (session.empty()) return std::nullopt;
  const auto row = store.FindWxSession(session);
  if (!row || clock.UnixSeconds() - row->created > kSessionSeconds) return std::nullopt;
  return row->account;
}

HttpResponse WeChatApi::QrPage(const HttpRequest& request, const std::string& base) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  const std::string text = items ? Param(*items, "text") : std::string();
  // An unparsable query leaves the text empty and so ends here as well.
  if (text.empty() || text.size() > 1024) return HttpResponse::Text(400, "text= is required\n");
  // The image address is protocol-relative, as the service writes it.
  const std::string host = base.rfind("http://", 0) == 0 ? base.substr(7) : base;
  // The text is URL-encoded for the query here, then the whole address is HTML-escaped for the
  // attribute below; the two steps protect different contexts.
  const std::string img = "//" + host + "api/qrcode/img?text=" + WebText::Encode(text);
  HttpResponse r;
  r.contentType = "text/html; charset=utf-8";
  r.body = "<!DOCTYPE html><html><body><img src=\"" + WebText::EscapeHtml(img) + "\" alt=\"qrcode\"></body></html>";
  return r;
}

HttpResponse WeChatApi::QrImage(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  const std::string text = items ? Param(*items, "text") : std::string();
  if (text.empty() || text.size() > 1024) return HttpResponse::Text(400, "text= is required\n");
  // A 25 x 25 module pattern drawn from the text's digest with the three finder squares:
  // it looks like a code and is the same for the same text, but it is not a scannable code.
  constexpr int kModules = 25, kScale = 8, kQuiet = 2;
  // 25 modules plus a quiet border of 2 on each side, at 8 pixels each: 29 * 8 = 232 pixels.
  const int size = (kModules + 2 * kQuiet) * kScale;
  std::string bits;
  // Appends digests of "text#0", "text#1" and so on until each of the 625 modules has a character;
  // with 32-digit digests that takes 20 rounds.
  for (int i = 0; bits.size() < kModules * kModules; ++i) bits += MD5Encrypt::Md5(text + "#" + std::to_string(i));
  // Returns true when the module lies in one of the 7 x 7 corner squares and sets `on` for its
  // outer ring and 3 x 3 centre. False leaves the module to the digest.
  auto finder = [](int x, int y, int& on) {
    for (auto [fx, fy] : {std::pair{0, 0}, {kModules - 7, 0}, {0, kModules - 7}}) {
      int dx = x - fx, dy = y - fy;
      if (dx < 0 || dy < 0 || dx > 6 || dy > 6) continue;
      on = (dx == 0 || dy == 0 || dx == 6 || dy == 6 || (dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4)) ? 1 : 0;
      return true;
    }
    return false;
  };
  // Filling with 255 starts the image as opaque white, so only dark modules need drawing.
  std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4, 255);
  for (int y = 0; y < kModules; ++y) {
    for (int x = 0; x < kModules; ++x) {
      int on = 0;
      // A decimal digit makes a dark module, a letter a light one.
      if (!finder(x, y, on)) on = (std::isdigit(static_cast<unsigned char>(bits[y * kModules + x])) ? 1 : 0);
      if (!on) continue;
      for (int py = 0; py < kScale; ++py)
        for (int px = 0; px < kScale; ++px) {
          // Byte offset of the pixel, row by row with four bytes each. Module (0, 0) starts at
          // pixel (16, 16), which is (16 * 232 + 16) * 4 = 14912. Only the three colour bytes are
          // cleared, so alpha stays 255.
          size_t at = (static_cast<size_t>((y + kQuiet) * kScale + py) * size + (x + kQuiet) * kScale + px) * 4;
          rgba[at] = rgba[at + 1] = rgba[at + 2] = 0;
        }
    }
  }
  HttpResponse r;
  r.contentType = "image/png";
  r.body = Png::Encode(size, size, rgba);
  return r;
}

HttpResponse WeChatApi::AccessToken(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Error(40002, "invalid query");
  if (Param(*items, "appid") != ZarnGame::Settings::Text("/wechat/app_id")) return Error(40013, "invalid appid");
  const std::string secret = config_.Text("/wechat/app_secret");
  // An unconfigured secret refuses every request; without the empty test, a request that sent no
  // secret would match it.
  if (secret.empty() || Param(*items, "secret") != secret) return Error(40125, "invalid appsecret");
  if (Param(*items, "grant_type") != "authorization_code") return Error(40002, "invalid grant_type");
  Exchanged exchanged = ExchangeCode(Param(*items, "appid"), Param(*items, "code"));
  if (!exchanged.grant) return Error(exchanged.errcode, exchanged.errmsg.c_str());
  const WxGrantRow& grant = *exchanged.grant;
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["access_token"] = grant.accessToken;
  j["expires_in"] = kTokenSeconds;
  j["refresh_token"] = grant.refreshToken;
  j["openid"] = grant.openid;
  j["scope"] = "snsapi_userinfo";
  j["unionid"] = grant.unionid;
  return HttpResponse::Json(j.dump());
}

// Either `grant` is set or the error fields are. Each refusal after the transaction opens returns
// without Commit, so its destructor rolls back.
WeChatApi::Exchanged WeChatApi::ExchangeCode(const std::string& appid, const std::string& code) {
  auto refuse = [](int errcode, const char* errmsg) {
    Exchanged e;
    e.errcode = errcode;
    e.errmsg = errmsg;
    return e;
  };
  if (code.empty() || code.size() > 256) return refuse(40029, "invalid code");
  Store::Transaction tx(store_);
  // Only what the consent sheet issued for this app, once, while it is fresh.
  const auto issued = store_.FindWxCode(code);
  // A code issued to another app gets the same answer as an unknown one.
  if (!issued || issued->appid != appid) return refuse(40029, "invalid code");
  // Tested before age, so a code both used and expired reports 40163, not 42003.
  if (store_.FindWxGrantByCode(code)) return refuse(40163, "code been used");
  if (clock_.UnixSeconds() - issued->issued > kCodeSeconds) return refuse(42003, "code expired");

  WxGrantRow grant;
  grant.code = code;
  grant.openid = OpenidOf(issued->account);
  grant.unionid = "u" + MD5Encrypt::Md5("unionid:" + grant.openid).substr(0, 27);
  grant.accessToken = RandomHex(24);
  grant.refreshToken = RandomHex(24);
  grant.created = clock_.UnixSeconds();
  // Another instance may have taken the same code a moment ago.
  if (!store_.InsertWxGrant(grant)) return refuse(40163, "code been used");
  tx.Commit();
  Exchanged e;
  e.grant = std::move(grant);
  return e;
}

HttpResponse WeChatApi::UserInfo(const HttpRequest& request, const std::string& base) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Error(40002, "invalid query");
  const auto grant = store_.FindWxGrantByToken(Param(*items, "access_token"));
  // The empty test refuses a missing token whatever the lookup returned.
  if (!grant || Param(*items, "access_token").empty()) return Error(40001, "invalid credential, access_token is invalid");
  if (clock_.UnixSeconds() - grant->created > kTokenSeconds) return Error(42001, "access_token expired");
  // The token alone is not enough: the caller must also name the openid it was granted for.
  if (Param(*items, "openid") != grant->openid) return Error(40003, "invalid openid");

  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["openid"] = grant->openid;
  // Nickname and portrait are derived again from the openid, as the grant does not hold them.
  j["nickname"] = NicknameOf(grant->openid);
  j["sex"] = 0;
  j["province"] = "上海";
  j["city"] = "上海";
  j["country"] = "中国";
  j["headimgurl"] = HeadUrlOf(grant->openid, base);
  j["privilege"] = nlohmann::ordered_json::array();
  j["unionid"] = grant->unionid;
  return HttpResponse::Json(j.dump());
}

}  // namespace sandbox
