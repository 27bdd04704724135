/*
 * Answers the app's sealed requests: `Handle` finds the path in a table, opens the form field with
 * the key from the header, checks the caller, runs the handler and seals its `Outcome` with the
 * same key. Handlers answer through `Done`, at once or later. Work that takes several requests is
 * tied together by stored rows: a slot for a question, a play for a rewarded video, an order for a
 * membership. Several threads or instances may serve one user, so changes that belong together run
 * in a store transaction. The payment endpoints answer plain JSON outside the envelope.
 */
#include "server/AppApi.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <atomic>
#include <memory>

#include "crypto/CryptoError.h"
#include "crypto/Digest.h"
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "platform/core/JsonRead.h"
#include "server/Answerer.h"
#include "server/Moderation.h"
#include "server/StaticContent.h"
#include "server/WeChatApi.h"
#include "server/WebText.h"
#include "support/ExtendUtil.h"
#include "support/JsonText.h"
#include "server/SandboxLog.h"
#include "support/Settings.h"

namespace sandbox {

namespace {
// Put before an offline answer by `Answer`; the blank line at its end sets the answer off as a
// paragraph of its own.
const char kDemoNotice[] =
    "（这是演示回答：本机服务器还没有接入模型。在「设置 → 服务器与模型」中填写模型地址、模型名称和 API 密钥，"
    "或以 zarn-assistant --upstream 地址 --model 模型名 启动，即可得到真实回答。）\n\n";
}  // namespace

using ZarnGame::Encryption::CryptoError;
using ZarnGame::Encryption::Digest;
using ZarnGame::Encryption::Envelope;
using ZarnGame::Encryption::MD5Encrypt;
using ordered_json = nlohmann::ordered_json;

// Each byte gives two digits, so `RandomHex(16)` is 32 characters long.
std::string RandomHex(size_t bytes) { return Digest::HexLower(Digest::SecureRandom(bytes)); }

// What a handler sees of one request. `user` is filled in after the authorization check and stays
// empty where an endpoint takes no user or an optional one was not named, so `UserId()` may be
// called only where a user is certain. The `Done` callback shares ownership of the call: a handler
// that answers later may keep using it for as long as it keeps `done`.
struct AppApi::Call {
  std::string path;
  std::string key;
  std::string base;
  nlohmann::json body;
  std::optional<UserRow> user;

  std::string Text(const char* member) const { return ExtendUtil::ToSelfString(body, member); }
  int Int(const char* member) const { return ExtendUtil::ToInt(body, member); }
  const std::string& UserId() const { return user->userid; }
};

namespace {

// 1,048,576 bytes; a larger body is turned away before any decryption.
constexpr size_t kMaxBody = 1 << 20;
// How long a repeat of a registration or a pre-answer (the app sending the same request
// again after its answer was lost) is answered as the same request.
constexpr int64_t kRepeatSeconds = 120;

// Returns a pointer into `body`, valid only while that stays unchanged. A member of the wrong type
// counts as absent, so callers have a single null case to handle.
const nlohmann::json* VerifyInfo(const nlohmann::json& body) {
  auto it = body.find("verifyinfo");
  return it != body.end() && it->is_object() ? &*it : nullptr;
}

// The answer text travels with its line breaks written as backslash + n.
std::string EscapeBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t from = 0;  // the start of the text not yet copied
  // Copies the stretches between breaks. A line feed becomes two characters and a carriage return
  // is dropped, so CR LF gives one escaped break, not two, and a lone CR disappears.
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\n' && c != '\r') continue;
    out.append(text, from, at - from);
    if (c == '\n') out += "\\n";
    from = at + 1;
  }
  // The rest after the last break, or the whole text when there was none.
  out.append(text, from, std::string::npos);
  return out;
}

// Derived from the user and the chat alone, so the same pair gives the same name each time: "cu"
// and ten characters of the digest.
std::string ChatUser(const std::string& userid, const std::string& chatId) {
  return "cu" + MD5Encrypt::Md5(userid + ":" + chatId).substr(0, 10);
}

}  // namespace

// `upstream` may be null; `Answer` then uses the offline answerer.
AppApi::AppApi(Store& store, const SandboxConfig& config, const SandboxClock& clock, Upstream* upstream)
    : store_(store), config_(config), clock_(clock), upstream_(upstream), m_rateLimits(config) {}

// The switch has no default, so a compiler that checks enum switches can point out a new error
// without a text. The return after it serves values outside the enum.
std::string AppApi::Message(ApiError error) {
  switch (error) {
    case ApiError::MissingForm: return "请求缺少参数 C";
    case ApiError::Undecryptable: return "请求数据无法解密";
    case ApiError::NotJson: return "请求数据格式错误";
    case ApiError::MissingMember: return "请求缺少参数";
    case ApiError::BadMember: return "请求参数有误";
    case ApiError::NotSignedIn: return "用户未登录，请重新登录";
    case ApiError::UnknownUser: return "用户不存在，请重新登录";
    case ApiError::Unauthorized: return "身份校验失败，请重新登录";
    case ApiError::TooManyRequests: return "请求过于频繁，请稍后再试";
    case ApiError::NoQuestionsLeft: return "今日免费提问次数已用完";
    case ApiError::UnknownSlot: return "提问记录不存在，请重新提问";
    case ApiError::SlotUsed: return "该提问已回答，请重新提问";
    case ApiError::SlotExpired: return "提问已过期，请重新提问";
    case ApiError::VideosUsedUp: return "今日激励视频观看次数已达上限";
    case ApiError::UnknownPlay: return "激励视频记录不存在";
    case ApiError::RewardClaimed: return "奖励已领取";
    case ApiError::RewardNotEarned: return "视频未看完，无法获得奖励";
    case ApiError::BadSign: return "签名校验失败";
    case ApiError::UnknownPlan: return "会员套餐不存在";
    case ApiError::WeixinNotBound: return "请先绑定微信";
    case ApiError::UnknownOrder: return "订单不存在";
    case ApiError::OrderPaid: return "订单已支付，不能关闭";
    case ApiError::BadWeixinGrant: return "微信授权无效，请重新授权";
    case ApiError::Internal: return "服务器繁忙，请稍后再试";
    case ApiError::UpstreamFailed: return "模型没有回答";
  }
  return "请求失败";
}

// The detail follows a full-width colon, as in 请求参数有误：chatId. No `ApiError` may have the value 0,
// because `Handle` and `Seal` take code 0 for success.
AppApi::Outcome AppApi::Fail(ApiError error, const std::string& detail) {
  Outcome o;
  o.code = static_cast<int>(error);
  o.msg = Message(error) + (detail.empty() ? std::string() : "：" + detail);
  return o;
}

// Each row gives the path, whether a user is needed, the body members that must be present, and
// the handler. `Handle` tests those members for presence only; an empty or unsuitable value is
// left to the handler. The table is built on the first call, and `HasPath` and `Handle` both read
// it, so one new row is enough to add an endpoint.
const std::vector<AppApi::Endpoint>& AppApi::Endpoints() {
  static const std::vector<Endpoint> table = {
      {"vxd", Access::Optional, {}, &AppApi::Config},
      {"DGG", Access::None, {}, &AppApi::Register},
      {"DSA", Access::Required, {}, &AppApi::Login},
      {"egw", Access::Required, {}, &AppApi::WeixinBind},
      {"MDT", Access::Required, {}, &AppApi::ModerationTicket},
      {"KYJ", Access::Required, {}, &AppApi::RefreshOnline},
      {"QAV", Access::Required, {"Type"}, &AppApi::RecordEvent},
      {"QAA", Access::Required, {}, &AppApi::FailKeyword},
      {"rew", Access::Required, {}, &AppApi::FailReward},
      {"5YH", Access::Required, {"adId"}, &AppApi::RewardFirst},
      {"BGQ", Access::Required, {"skey"}, &AppApi::RewardClick},
      {"QW1", Access::Required, {"skey"}, &AppApi::RewardVerified},
      {"XVX", Access::Required, {"Type", "skey", "sign"}, &AppApi::RewardCheck},
      {"bbc", Access::Required, {}, &AppApi::Plans},
      {"IgT", Access::Required, {"subscribe_id"}, &AppApi::Order},
      {"OIU", Access::Required, {"out_trade_no"}, &AppApi::QueryOrder},
      {"fas", Access::Required, {"out_trade_no"}, &AppApi::CloseOrder},
      {"VVA", Access::Required, {}, &AppApi::Ticker},
      {"REQ", Access::Required, {"chatId", "qa_postion"}, &AppApi::PreAnswer},
      {"VEQ", Access::Required, {"question", "chat_user", "chatId", "skey"}, &AppApi::Answer},
      {"udl", Access::Required, {}, &AppApi::DeleteAccount},
      // In the table without a caller: it answers an empty record.
      {"jkl", Access::Required, {}, &AppApi::Unused},
  };
  return table;
}

// An exact comparison: "udl" is found, "/udl" and "UDL" are not.
bool AppApi::HasPath(const std::string& path) {
  const auto& table = Endpoints();
  return std::any_of(table.begin(), table.end(), [&](const Endpoint& e) { return path == e.path; });
}

// A usable key has exactly 8 characters once unscrambled. A header that cannot be unscrambled and
// one of another length both give an empty string, which `Handle` answers with a plain 400.
std::string AppApi::RequestKey(const HttpRequest& request) {
  try {
    std::string key = Envelope::UnscrambleKey(request.Header("key"));
    if (key.size() == 8) return key;
  } catch (const CryptoError&) {
  }
  return {};
}

// The checks run from cheap to costly: path, method, size and key first, then the address limit,
// the form, the decryption and the JSON, and last the user and the handler. Failures before the
// key is known are plain HTTP errors; later ones travel sealed, with a code and a text the app can
// show.
void AppApi::Handle(const HttpRequest& request, const std::string& path, const std::string& base, Reply reply) {
  const auto& table = Endpoints();
  auto endpoint = std::find_if(table.begin(), table.end(), [&](const Endpoint& e) { return path == e.path; });
  if (endpoint == table.end()) return reply(HttpResponse::Text(404, "no such endpoint\n"));
  if (request.method != "POST") return reply(HttpResponse::Text(405, "POST only\n"));
  if (request.body.size() > kMaxBody) return reply(HttpResponse::Text(413, "body too large\n"));

  // Without a usable key nothing can be sealed for the client: plain HTTP errors.
  const std::string key = RequestKey(request);
  if (key.empty()) return reply(HttpResponse::Text(400, "missing or unreadable key header\n"));

  // Shared, because the callbacks below hold it and a handler may answer after this method has
  // returned.
  auto call = std::make_shared<Call>();
  call->path = path;
  call->key = key;
  call->base = base;
  auto sealAndReply = [this, call, reply](Outcome outcome) { reply(Seal(std::move(outcome), call->key, call.get())); };

  // A request handed in without a listener has no address to count.
  if (const std::string client = m_rateLimits.ClientOf(request);
      !client.empty() && Limited(m_rateLimits.perAddress, client, "address"))
    return sealAndReply(Fail(ApiError::TooManyRequests));

  // Only the start is compared, so a header that goes on with a charset parameter passes as well.
  const std::string contentType = request.Header("content-type");
  if (contentType.rfind("application/x-www-form-urlencoded", 0) != 0) {
    return sealAndReply(Fail(ApiError::MissingForm, "表单类型错误"));
  }
  // A body that does not parse, one without C and one with an empty C all get the same answer.
  auto form = WebText::Parse(request.body);
  const QueryItem* field = form ? WebText::Find(*form, "C") : nullptr;
  if (!field || field->value.empty()) return sealAndReply(Fail(ApiError::MissingForm));
  std::string json;
  try {
    json = Envelope::OpenBody(field->value, key);
  } catch (const CryptoError&) {
    return sealAndReply(Fail(ApiError::Undecryptable));
  }
  auto body = ZarnGame::JsonText::ParseUnordered(json);
  if (!body || !body->is_object()) return sealAndReply(Fail(ApiError::NotJson));
  call->body = std::move(*body);

  // A handler answers through `done`, at once or later (an upstream call); what it
  // answers at once is sealed once it has returned.
  struct Pending {
    // Guards the two members below, since a late answer may come on another thread while this one
    // is leaving the handler.
    std::mutex mutex;
    bool inHandler = true;
    std::optional<Outcome> early;
  };
  auto pending = std::make_shared<Pending>();
  Done done = [this, call, pending, sealAndReply](Outcome outcome) {
    if (outcome.code == 0) AttachPopups(call->path, *call, outcome);
    {
      std::lock_guard lock(pending->mutex);
      if (pending->inHandler) {
        pending->early = std::move(outcome);
        return;
      }
    }
    sealAndReply(std::move(outcome));
  };
  // Runs on the spot and gives the refusal to send, or nothing once the handler has run. The user
  // check and the handler share one try block, so a store failure in either becomes the same
  // `Internal` answer.
  std::optional<Outcome> refused = [&]() -> std::optional<Outcome> {
    try {
      // Authorization: a user id in the verify info must come with the header made from
      // it and that user's token.
      if (endpoint->access != Access::None) {
        // An endpoint with optional access goes on without a user only when no user id is sent.
        // Once an id is there, it must pass the same checks as on an endpoint that requires one.
        const nlohmann::json* vi = VerifyInfo(call->body);
        const std::string userid = vi ? ExtendUtil::ToSelfString(*vi, "UserID") : std::string();
        if (userid.empty()) {
          if (endpoint->access == Access::Required) return Fail(ApiError::NotSignedIn);
        } else {
          std::optional<UserRow> user = store_.FindUser(userid);
          if (!user) return Fail(ApiError::UnknownUser);
          const std::string given = request.Header("authorization");
          // The expected header is computed from the stored token, so a header made with an
          // earlier token stops matching as soon as `Register` stores a new one.
          if (given.empty() || given != MD5Encrypt::Md5(user->userid, user->token)) return Fail(ApiError::Unauthorized);
          // Counted after the header has matched, so a request that merely names a user's id takes
          // nothing from that user's limit.
          if (Limited(m_rateLimits.perUser, user->userid, "user")) return Fail(ApiError::TooManyRequests);
          // Handlers receive the user with a lapsed membership already ended.
          call->user = Effective(std::move(*user));
        }
      }
      for (const char* member : endpoint->required) {
        if (!call->body.contains(member)) return Fail(ApiError::MissingMember, member);
      }
      (this->*(endpoint->handler))(*call, done);
    } catch (const StoreError& e) {
      SandboxLog::Error(e.what());
      if (m_metrics) m_metrics->CountStoreError();
      return Fail(ApiError::Internal);
    } catch (const nlohmann::json::exception& e) {
      // Thrown when a handler reads a body member as a type it does not have, hence the answer
      // that a parameter is wrong.
      SandboxLog::Error(e.what());
      return Fail(ApiError::BadMember);
    }
    return std::nullopt;
  }();
  std::optional<Outcome> early;
  {
    // The flag and the early answer change hands under one lock: an answer from another thread is
    // either picked up here or finds `inHandler` false and is sealed by `done` itself.
    std::lock_guard lock(pending->mutex);
    pending->inHandler = false;
    early = std::move(pending->early);
  }
  if (refused) {
    if (!early) sealAndReply(std::move(*refused));
  } else if (early) {
    sealAndReply(std::move(*early));
  }
}

// Returns true when the request must be refused. Asking is also counting: each call takes one from
// the limiter under `key`, so it should be made once per request and scope.
bool AppApi::Limited(RateLimiter& limiter, const std::string& key, const char* scope) {
  if (limiter.Take(key, clock_.Now())) return false;
  if (m_metrics) m_metrics->CountRateLimited(scope);
  return true;
}

// Success gives status 1, a fixed message and the data; failure gives status 0, its own message
// and no data member. The body is ciphertext as text, hence the plain text type. If sealing itself
// fails, nothing readable can be sent to the app, so the answer is a bare 500.
HttpResponse AppApi::Seal(Outcome outcome, const std::string& key, const Call* call) {
  ordered_json envelope = ordered_json::object();
  envelope["code"] = outcome.code;
  envelope["msg"] = outcome.code == 0 ? std::string("成功") : outcome.msg;
  envelope["status"] = outcome.code == 0 ? 1 : 0;
  if (outcome.code == 0) envelope["data"] = std::move(outcome.data);
  HttpResponse r;
  r.contentType = "text/plain; charset=utf-8";
  try {
    r.body = Envelope::SealBody(ZarnGame::JsonText::Write(envelope), key);
  } catch (const CryptoError&) {
    return HttpResponse::Text(500, "cannot seal the answer\n");
  }
  (void)call;
  return r;
}

// Adds the popup of the first configured rule that fits, replacing one the handler may have set. A
// rule fits by path and, if it has `contains`, by that text in the user's latest question. The
// question is known for "VEQ" only, so on other paths a rule with `contains` does not fit.
void AppApi::AttachPopups(const std::string& path, const Call& call, Outcome& outcome) {
  const auto& rules = config_.At("/popups");
  if (!rules.is_array()) return;
  std::string question;
  if (path == "VEQ") {
    // The two branches of the conditional yield a value, so `q` is bound to a copy that lives as
    // long as the reference.
    const auto& q = outcome.data.contains("question") ? outcome.data["question"] : ordered_json();
    // The echo is a list of one-member objects, role to text, and its last entry is the user's
    // question.
    if (q.is_array() && !q.empty() && q.back().is_object() && !q.back().empty()) {
      question = ExtendUtil::ToSelfString(q.back().begin().value());
    }
  }
  for (const auto& rule : rules) {
    if (!rule.is_object() || ExtendUtil::ToSelfString(rule, "path") != path) continue;
    const std::string contains = ExtendUtil::ToSelfString(rule, "contains");
    if (!contains.empty() && question.find(contains) == std::string::npos) continue;
    auto it = rule.find("popUpContent");
    if (it == rule.end() || !it->is_object()) continue;
    // Configuration values are plain `json` and answers are `ordered_json`; writing and parsing
    // the text converts one into the other. The same step recurs below.
    outcome.data["popUpContent"] = ordered_json::parse(it->dump());
    return;
  }
  (void)call;
}

// `base` must end with a slash: "/icons/a.png" and "icons/a.png" both become the base followed by
// "icons/a.png". An empty address stays empty instead of turning into the bare base.
std::string AppApi::Absolute(const std::string& address, const std::string& base) const {
  if (address.empty() || address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0) return address;
  return base + (address.front() == '/' ? address.substr(1) : address);
}

// Ends a membership whose last day has passed, in the returned copy and in the store. The days are
// compared as text, so they must be written in a form that sorts by date. The end day itself still
// counts: a membership ending today is left alone.
UserRow AppApi::Effective(UserRow user) {
  if (user.userType != 0 && !user.subscribeEndDay.empty() && user.subscribeEndDay < clock_.LocalDay()) {
    user.userType = 0;
    user.subscribeStatus = 0;
    // Only the lapse that was read: a payment meanwhile (here or on another instance)
    // has moved the end day, and stays.
    store_.EndMembership(user.userid, user.subscribeEndDay);
  }
  return user;
}

AppApi::Allowance AppApi::AllowanceOf(const UserRow& user) {
  return AllowanceOf(user, store_.Daily(user.userid, clock_.LocalDay()));
}

// Works out what is left from a day's row. With 5 free questions, a bonus of 3 and 6 used, 2
// remain. Members get -1 for no limit, so callers must test for exactly 0 to find a user with none
// left. The lower bound of 0 matters when the configured numbers are reduced below what was
// already used.
AppApi::Allowance AppApi::AllowanceOf(const UserRow& user, const DailyRow& day) const {
  Allowance a;
  const int free = std::max(0, config_.Int("/allowance/free_questions", 5));
  a.questionsLeft = user.userType != 0 ? -1 : std::max(0, free + day.bonus - day.freeUsed);
  a.videosLeft = std::max(0, config_.Int("/allowance/reward_videos", 3) - day.videos);
  a.questionsToday = day.questions;
  a.videosToday = day.videos;
  return a;
}

// The account as the app keeps it, session token included, so it may go only to a caller who has
// proved to own the account. The counts are read from the store at this moment, and a member's
// `subscribe_daily_num` is -1.
ordered_json AppApi::UserSheet(const UserRow& user, const Call& call) {
  const Allowance a = AllowanceOf(user);
  ordered_json s = ordered_json::object();
  s["userid"] = user.userid;
  s["tokenid"] = user.token;
  s["user_type"] = user.userType;
  s["subscribe_end_day"] = user.subscribeEndDay;
  s["subscribe_status"] = user.subscribeStatus;
  s["subscribe_daily_num"] = a.questionsLeft;
  s["reward_daily_remain"] = a.videosLeft;
  s["RewardRedCount"] = a.videosLeft;
  s["DailyQaCount"] = a.questionsToday;
  s["DailyVideoCount"] = a.videosToday;
  s["nickname"] = user.nickname;
  s["headurl"] = user.headurl;
  s["bind_weixin"] = user.bindWeixin;
  s["InterStatus"] = config_.Int("/ads/InterStatus", 1);
  s["BannerStatus"] = config_.Int("/ads/BannerStatus", 1);
  s["PositionId"] = config_.Text("/ads/PositionId");
  s["ServerTime"] = std::to_string(clock_.UnixSeconds());
  s["LastLoginTime"] = std::to_string(user.lastLogin);
  s["cClientMoreGameUrlBtnShow"] = config_.Int("/ads/cClientMoreGameUrlBtnShow", 0);
  s["cClientNoticePushContentShow"] = 0;
  s["channel"] = user.channel;
  (void)call;
  return s;
}

// Four random bytes form a 32-bit number; its remainder by 90,000,000 added to 10,000,000 lies
// between 10000000 and 99999999, so an id has eight digits. An id that is already taken leads to
// another draw.
std::string AppApi::NewUserId() {
  for (;;) {
    const auto bytes = Digest::SecureRandom(4);
    const uint32_t n = (uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3]) % 90000000u;
    std::string id = std::to_string(10000000u + n);
    if (!store_.FindUser(id)) return id;
  }
}

// Stores the whole decrypted body with the event. The user id is empty for a call made without a
// user.
void AppApi::RecordCall(const Call& call, const std::string& type) {
  store_.AddEvent(call.user ? call.UserId() : std::string(), call.path, type, call.body.dump(), clock_.UnixSeconds());
}

// ---- Configuration and account ----

void AppApi::Config(Call& call, Done done) {
  Outcome o;
  // A sheet that is not an object counts as an empty one, so the members below are still sent.
  const auto& sheet = config_.At("/game_config");
  o.data = sheet.is_object() ? ordered_json::parse(sheet.dump()) : ordered_json::object();
  auto& d = o.data;
  // Set after the sheet is copied, so the allowance settings win over members of the same name in
  // it.
  d["init_daily_num"] = config_.Int("/allowance/free_questions", 5);
  d["reward_daily_max"] = config_.Int("/allowance/reward_videos", 3);
  if (ExtendUtil::ToInt(d, "success") == 1 && ExtendUtil::ToSelfString(d, "apk_url").empty()) {
    d["apk_url"] = call.base + "download/zarn-update.apk";
  }
  // The digest of the package served, unless the configuration gives one of its own.
  if (ExtendUtil::ToInt(d, "success") == 1 && !d.contains("apk_sha256")) {
    // Without a package to read, the digest is simply left out.
    if (auto package = StaticContent::Package(config_)) {
      d["apk_sha256"] = ZarnGame::Encryption::Digest::HexLower(ZarnGame::Encryption::Digest::Sha256(*package));
    }
  }
  d["land_page_url"] = Absolute(ExtendUtil::ToSelfString(d, "land_page_url"), call.base);
  // Relative icon addresses get the base of this request. `entry` is a reference, so the lists are
  // changed in place.
  for (const char* list : {"cPreQuestionConfig", "cCreaterConfig"}) {
    if (!d.contains(list) || !d[list].is_array()) continue;
    for (auto& entry : d[list]) {
      if (entry.is_object() && entry.contains("icon")) {
        entry["icon"] = Absolute(ExtendUtil::ToSelfString(entry, "icon"), call.base);
      }
    }
  }
  done(std::move(o));
}

// Ends in one of three ways: a repeat gets the answer of the first request, a known device gets
// its account with a new token, and any other request gets a new account. The lookups and writes
// sit in one transaction up to `Commit`, so the account, its device record and the remembered
// registration appear together.
void AppApi::Register(Call& call, Done done) {
  const int64_t now = clock_.UnixSeconds();
  const std::string deviceId = call.Text("device_id");
  const std::string requestTime = call.Text("time");
  Store::Transaction tx(store_);
  // A resend may reach another instance while the first is handled: one at a time per
  // device, so the second finds what the first did instead of rotating its token.
  if (!deviceId.empty()) store_.LockName("registration " + deviceId);
  // The same registration again, by device and the request's own time (a resend after a
  // lost answer, or the late handling of one the app gave up on): the same account and
  // session. Rotating the token here would void the one the app holds. A registration
  // without its time is never taken for a repeat.
  const bool repeatable = !deviceId.empty() && !requestTime.empty();
  if (repeatable) {
    if (auto repeat = store_.FindRegistration(deviceId, requestTime, now - kRepeatSeconds)) {
      std::optional<UserRow> known = store_.FindUser(repeat->userid);
      // If the account has received another token since, the remembered registration is out of
      // date, and the request goes on as a new one.
      if (known && known->token == repeat->token) {
        tx.Commit();
        Outcome o;
        o.data = UserSheet(Effective(*known), call);
        return done(std::move(o));
      }
    }
  }
  // An empty device id is not looked up, so each request without one opens an account of its own.
  std::optional<UserRow> user = deviceId.empty() ? std::nullopt : store_.FindUserByDevice(deviceId);
  if (user) {
    // A device that registers again gets its account back with a fresh session.
    user->token = RandomHex(16);
    store_.SetToken(user->userid, user->token);
  } else {
    UserRow u;
    u.userid = NewUserId();
    u.token = RandomHex(16);
    u.deviceId = deviceId;
    u.channel = call.Text("channel");
    u.created = now;
    const int memberType = config_.Int("/membership/user_type", 0);
    const int days = config_.Int("/membership/days", 0);
    // A new account starts as a member only if both settings are given; with 7 days the end day is
    // today plus 7.
    if (memberType != 0 && days > 0) {
      u.userType = memberType;
      u.subscribeStatus = 1;
      u.subscribeEndDay = SandboxClock::AddDays(clock_.LocalDay(), days);
    }
    store_.InsertUser(u);
    user = u;
  }
  nlohmann::json fields = nlohmann::json::object();
  for (const char* f : {"client_os", "channel", "imei1_ori", "imei2_ori", "mac_ori", "oaid", "op_ver", "device",
                        "device_model", "app_version"}) {
    fields[f] = call.Text(f);
  }
  store_.SaveDevice(user->userid, deviceId, fields.dump(), now);
  // The sheet reports the login before this one: `SetLastLogin` changes the stored row only, and
  // the copy in hand keeps the earlier time.
  const int64_t previous = user->lastLogin;
  store_.SetLastLogin(user->userid, now);
  if (repeatable) store_.RememberRegistration(deviceId, requestTime, {user->userid, user->token, now});
  tx.Commit();
  user->lastLogin = previous;
  Outcome o;
  o.data = UserSheet(Effective(*user), call);
  done(std::move(o));
}

// Asks for the token in the verify info as well as the header `Handle` has checked. The token
// stays as it is. The sheet is made from the user read before the update, so its last login is the
// previous one.
void AppApi::Login(Call& call, Done done) {
  const nlohmann::json* vi = VerifyInfo(call.body);
  if (!vi || ExtendUtil::ToSelfString(*vi, "TokenID") != call.user->token) return done(Fail(ApiError::Unauthorized));
  const int64_t now = clock_.UnixSeconds();
  nlohmann::json fields = nlohmann::json::object();
  for (const char* f : {"channel", "oaid", "device", "device_model"}) fields[f] = call.Text(f);
  Store::Transaction tx(store_);
  store_.SaveDevice(call.UserId(), call.user->deviceId, fields.dump(), now);
  store_.SetLastLogin(call.UserId(), now);
  tx.Commit();
  Outcome o;
  o.data = UserSheet(*call.user, call);
  done(std::move(o));
}

// Binds the WeChat identity to the caller's account, or, if another account holds that identity,
// answers with the sheet of that account. The user id and token in the answer can therefore differ
// from those the request came with.
void AppApi::WeixinBind(Call& call, Done done) {
  // Either the sign-in's code, which the server exchanges with WeChat under the app secret
  // that only it holds, or an identity the client got itself (openid and access_token),
  // which must be one the open-platform stand-in issued, with a live token. The profile
  // stored is WeChat's own, whatever the client sent along.
  std::optional<WxGrantRow> grant;
  const std::string code = call.Text("code");
  if (!code.empty()) {
    grant = store_.FindWxGrantByCode(code);
    if (grant) {
      // A bind sent again after its answer was lost: the same bind, for the same account.
      const auto owner = store_.FindUserByOpenid(grant->openid);
      if (!owner || owner->userid != call.user->userid) return done(Fail(ApiError::BadWeixinGrant, "code been used"));
    } else {
      // An unknown code is exchanged now; the grant that comes back goes through the same age
      // check as the others.
      WeChatApi::Exchanged exchanged =
          WeChatApi(store_, config_, clock_).ExchangeCode(ZarnGame::Settings::Text("/wechat/app_id"), code);
      if (!exchanged.grant) return done(Fail(ApiError::BadWeixinGrant, exchanged.errmsg));
      grant = std::move(exchanged.grant);
    }
  } else {
    // Checked here and not in the endpoint table, because a request with a code does not need
    // these members.
    for (const char* member : {"openid", "access_token"})
      if (!call.body.contains(member)) return done(Fail(ApiError::MissingMember, member));
    grant = store_.FindWxGrantByToken(call.Text("access_token"));
    if (!grant || grant->openid != call.Text("openid")) return done(Fail(ApiError::BadWeixinGrant));
  }
  // Applies to both ways in. A grant exactly `kTokenSeconds` old still passes.
  if (clock_.UnixSeconds() - grant->created > WeChatApi::kTokenSeconds) {
    return done(Fail(ApiError::BadWeixinGrant, "access_token expired"));
  }
  Store::Transaction tx(store_);
  // Two accounts binding one WeChat account at once, on any instances: one binds it, the
  // other signs in to it.
  store_.LockName("weixin " + grant->openid);
  UserRow user = *call.user;
  if (auto owner = store_.FindUserByOpenid(grant->openid); owner && owner->userid != user.userid) {
    // That WeChat account is bound already: this device signs in to it.
    user = Effective(*owner);
  }
  std::string nickname = WeChatApi::NicknameOf(grant->openid);
  std::string headurl = WeChatApi::HeadUrlOf(grant->openid, call.base);
  // Written for whichever account was chosen above, so signing in again also refreshes its
  // nickname and picture.
  store_.BindWeixin(user.userid, grant->openid, grant->unionid, nickname, headurl);
  tx.Commit();
  // The copy follows what was just stored, since `UserSheet` reads it and not the stored row.
  user.openid = grant->openid;
  user.unionid = grant->unionid;
  user.nickname = std::move(nickname);
  user.headurl = std::move(headurl);
  user.bindWeixin = 1;
  Outcome o;
  o.data = UserSheet(user, call);
  done(std::move(o));
}

void AppApi::ModerationTicket(Call& call, Done done) {
  // The moderation service's signed query for one check, so that its secret stays on the
  // server: valid while its time stamp is within the service's allowed skew.
  const int64_t now = clock_.UnixSeconds();
  const time_t seconds = static_cast<time_t>(now);
  tm utc{};
  // UTC, to agree with the fixed +0000 in the format. The stamp is 24 characters and a terminating
  // zero, so the buffer has room to spare.
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S+0000", &utc);
  std::string query = "accessKeyId=" + WebText::Encode(ZarnGame::Settings::Text("/moderation/access_key_id")) +
                      "&appId=" + WebText::Encode(ZarnGame::Settings::Text("/moderation/app_id")) +
                      "&utc=" + WebText::Encode(stamp) + "&uuid=" + RandomHex(8);
  // The signature covers the query exactly as built so far, so it must be appended last, and
  // changing the order or encoding of the parameters changes it.
  query += "&signature=" + WebText::Encode(Moderation::Sign(config_.Text("/moderation/access_key_secret"), query));
  (void)call;
  Outcome o;
  o.data["query"] = query;
  o.data["expires_in"] = std::max(0, config_.Int("/moderation/max_skew_seconds", 300));
  done(std::move(o));
}

void AppApi::RefreshOnline(Call& call, Done done) {
  RecordCall(call, "refresh");
  done(Outcome{});
}

// Besides recording the event, the answer repeats the two ad switches, so the app learns of a
// changed setting without fetching the configuration.
void AppApi::RecordEvent(Call& call, Done done) {
  RecordCall(call, call.Text("Type"));
  Outcome o;
  o.data["InterStatus"] = config_.Int("/ads/InterStatus", 1);
  o.data["BannerStatus"] = config_.Int("/ads/BannerStatus", 1);
  done(std::move(o));
}

void AppApi::FailKeyword(Call& call, Done done) {
  RecordCall(call, "fail_keyword");
  done(Outcome{});
}

void AppApi::FailReward(Call& call, Done done) {
  RecordCall(call, "fail_reward");
  done(Outcome{});
}

// Like `Login`, it wants the token in the body as well as the matching header.
void AppApi::DeleteAccount(Call& call, Done done) {
  const nlohmann::json* vi = VerifyInfo(call.body);
  if (!vi || ExtendUtil::ToSelfString(*vi, "TokenID") != call.user->token) return done(Fail(ApiError::Unauthorized));
  Store::Transaction tx(store_);
  // A deletion racing another one of the same user finds nobody the second time.
  if (!store_.DeleteUser(call.UserId())) return done(Fail(ApiError::UnknownUser));
  // Written after the deletion but in the same transaction, and with an empty body, where
  // `RecordCall` would store the whole request.
  store_.AddEvent(call.UserId(), call.path, "user_deleted", "{}", clock_.UnixSeconds());
  tx.Commit();
  SandboxLog::Info("user " + call.UserId() + " deleted with its devices");
  done(Outcome{});
}

void AppApi::Unused(Call& call, Done done) { done(Outcome{}); }

// ---- Rewarded videos ----

void AppApi::RewardFirst(Call& call, Done done) {
  // Opening a play uses up nothing: the day's count changes only when the reward is claimed in
  // `FinishRewardCheck`. The key made here names the play in the click, verify and check requests
  // that follow.
  if (AllowanceOf(*call.user).videosLeft <= 0) return done(Fail(ApiError::VideosUsedUp));
  PlayRow play;
  play.skey = RandomHex(16);
  play.userid = call.UserId();
  play.adId = call.Text("adId");
  play.created = clock_.UnixSeconds();
  store_.InsertPlay(play);
  Outcome o;
  o.data["skey"] = play.skey;
  done(std::move(o));
}

namespace {
// Keeps only these ad fields, as text, so the rest of the request does not end up in the reward
// events. Absent fields are left out.
std::string PlayDetail(const nlohmann::json& body) {
  nlohmann::json d = nlohmann::json::object();
  for (const char* f : {"key", "ADSource", "VideoID", "mEcpm", "mReqBiddingType", "Type"}) {
    if (body.contains(f)) d[f] = ExtendUtil::ToSelfString(body, f);
  }
  return d.dump();
}
}  // namespace

// A step of the caller's own play: marked on the play and recorded as an event.
void AppApi::RecordPlayStep(Call& call, Done done, bool clicked, bool verified, const char* event) {
  // A play of another user gets the same answer as one that does not exist.
  const auto play = store_.FindPlay(call.Text("skey"));
  if (!play || play->userid != call.UserId()) return done(Fail(ApiError::UnknownPlay));
  store_.MarkPlay(play->skey, clicked, verified);
  store_.AddRewardEvent(play->skey, call.UserId(), event, PlayDetail(call.body), clock_.UnixSeconds());
  done(Outcome{});
}

void AppApi::RewardClick(Call& call, Done done) { RecordPlayStep(call, std::move(done), true, false, "click"); }

// The report is stored before the waiting checks are woken, because `WakeRewardChecks` reads the
// play again and returns if it is not yet verified.
void AppApi::RewardVerified(Call& call, Done done) {
  RecordPlayStep(call, std::move(done), false, true, "reward");
  WakeRewardChecks(call.Text("skey"));
}

// One check waiting for its play's verify report; it goes on once, woken or timed out.
struct AppApi::RewardWait {
  // The timer and the report may arrive together on two threads; the exchange lets just one of
  // them run `resume`, so the check is answered once.
  std::atomic<bool> settled{false};
  std::function<void()> resume;
  void Resume() {
    if (!settled.exchange(true)) resume();
  }
};

// Decides now if it can, and otherwise parks the request until the verify report or the time
// limit. Either way the verdict comes from `FinishRewardCheck`, which reads the play afresh.
void AppApi::RewardCheck(Call& call, Done done) {
  if (call.Text("sign") != ZarnGame::Settings::Text("/ad_sign")) return done(Fail(ApiError::BadSign));
  const auto play = store_.FindPlay(call.Text("skey"));
  if (!play || play->userid != call.UserId()) return done(Fail(ApiError::UnknownPlay));
  if (play->claimed) return done(Fail(ApiError::RewardClaimed));
  const int waitMs = std::max(0, config_.Int("/ads/verify_wait_ms", 5000));
  // There is no waiting when the report is already in, when the configured wait is 0, or when the
  // clock has no timer to end it.
  if (play->verified || waitMs == 0 || !clock_.HasTimer()) return FinishRewardCheck(call, std::move(done));
  // The SDK reports the reward and the close together, so the check may overtake the
  // report: it waits for it, within the bound, before it calls the video unwatched.
  // `done` holds the call, so the call outlives the wait.
  auto wait = std::make_shared<RewardWait>();
  wait->resume = [this, &call, done = std::move(done)] { FinishRewardCheck(call, done); };
  {
    std::lock_guard lock(rewardWaitsMutex_);
    rewardWaits_[play->skey].push_back(wait);
  }
  const std::string skey = play->skey;
  // The time limit. It takes this check off the list, drops the play's entry once its list is
  // empty so the map does not keep growing, and resumes the check. If the check was woken earlier,
  // `settled` makes that a no-op. The callback uses this object, which must therefore outlive its
  // timers.
  clock_.After(std::chrono::milliseconds(waitMs), [this, wait, skey] {
    {
      std::lock_guard lock(rewardWaitsMutex_);
      auto it = rewardWaits_.find(skey);
      if (it != rewardWaits_.end()) {
        std::erase(it->second, wait);
        if (it->second.empty()) rewardWaits_.erase(it);
      }
    }
    // Outside the lock, since resuming goes to the store and sends the answer.
    wait->Resume();
  });
  // The report may have come between the first look and the registration.
  if (const auto again = store_.FindPlay(skey); again && again->verified) WakeRewardChecks(skey);
  // On a shared store the report may reach another instance: look again now and then.
  if (store_.Shared()) PollRewardCheck(wait, skey, kFirstPoll);
}

// Looks at the stored play after `delay`, then after twice as long, up to `kLastPoll`, so a long
// wait costs few reads. The weak pointer keeps the polling from prolonging the wait's life, and a
// settled check ends it.
void AppApi::PollRewardCheck(const std::shared_ptr<RewardWait>& wait, const std::string& skey,
                             std::chrono::milliseconds delay) {
  clock_.After(delay, [this, weak = std::weak_ptr<RewardWait>(wait), skey, delay] {
    const auto waiting = weak.lock();
    if (!waiting || waiting->settled) return;
    const auto play = store_.FindPlay(skey);
    if (play && play->verified) return WakeRewardChecks(skey);
    PollRewardCheck(waiting, skey, std::min(delay * 2, kLastPoll));
  });
}

// Takes the play's whole list out of the map under the lock and resumes the checks after releasing
// it, so the mutex is not held during store work. Calling it for a play that is not verified, or
// that nobody waits for, changes nothing.
void AppApi::WakeRewardChecks(const std::string& skey) {
  const auto play = store_.FindPlay(skey);
  if (!play || !play->verified) return;
  std::vector<std::shared_ptr<RewardWait>> woken;
  {
    std::lock_guard lock(rewardWaitsMutex_);
    auto it = rewardWaits_.find(skey);
    if (it == rewardWaits_.end()) return;
    woken = std::move(it->second);
    rewardWaits_.erase(it);
  }
  for (const auto& w : woken) w->Resume();
}

// Gives the verdict, directly or after a wait. The play is read again because it may have been
// verified or claimed in between.
void AppApi::FinishRewardCheck(Call& call, Done done) {
  const auto play = store_.FindPlay(call.Text("skey"));
  if (!play) return done(Fail(ApiError::UnknownPlay));
  if (play->claimed) return done(Fail(ApiError::RewardClaimed));
  if (!play->verified) return done(Fail(ApiError::RewardNotEarned));
  const int grant = std::max(0, config_.Int("/allowance/questions_per_video", 3));
  Store::Transaction tx(store_);
  // The day's videos and the play change together or not at all: a play is granted
  // once, and the day's videos are never exceeded, whatever checks reach here together
  // on whichever instances.
  const auto day = store_.TakeVideo(call.UserId(), clock_.LocalDay(),
                                    config_.Int("/allowance/reward_videos", 3), grant);
  if (!day) return done(Fail(ApiError::VideosUsedUp));
  // Leaving here skips the commit, so the video just taken from the day is not used up by a play
  // that someone else claimed first.
  if (!store_.ClaimPlay(play->skey)) return done(Fail(ApiError::RewardClaimed));
  store_.AddRewardEvent(play->skey, call.UserId(), "claim", PlayDetail(call.body), clock_.UnixSeconds());
  tx.Commit();
  SandboxLog::Info("play " + play->skey + ": reward granted");
  // Uses the row `TakeVideo` returned. With the default limits, a row with 5 free questions used,
  // a bonus of 3 and 1 video gives 3 questions and 2 videos left.
  const Allowance a = AllowanceOf(*call.user, *day);
  Outcome o;
  o.data["Ae"] = grant;
  o.data["reward_daily_remain"] = a.videosLeft;
  o.data["DailyVideoCount"] = a.videosToday;
  o.data["subscribe_daily_num"] = a.questionsLeft;
  done(std::move(o));
}

// ---- Membership ----

namespace {
// Returns a pointer into `plans`, which must outlive its use, or null. Ids are compared as text;
// when two plans share one, the first is taken.
const nlohmann::json* FindPlan(const nlohmann::json& plans, const std::string& id) {
  if (!plans.is_array()) return nullptr;
  for (const auto& p : plans) {
    if (p.is_object() && ExtendUtil::ToSelfString(p, "id") == id) return &p;
  }
  return nullptr;
}
}  // namespace

// Copies the named members only, so other settings of a plan, such as its `days`, stay on the
// server. Entries that are not objects are skipped.
void AppApi::Plans(Call& call, Done done) {
  Outcome o;
  ordered_json list = ordered_json::array();
  const auto& plans = config_.At("/plans");
  if (plans.is_array()) {
    for (const auto& p : plans) {
      if (!p.is_object()) continue;
      ordered_json item = ordered_json::object();
      for (const char* f : {"id", "title", "description", "sub_type", "current_price", "history_price", "sort"}) {
        if (p.contains(f)) item[f] = ordered_json::parse(p[f].dump());
      }
      list.push_back(std::move(item));
    }
  }
  o.data["cSubscribeConfig"] = std::move(list);
  done(std::move(o));
}

std::string AppApi::OrderSign(const OrderRow& order) const {
  // What WeChat Pay checks on the phone: the order's own fields under the merchant key.
  return MD5Encrypt::Md5("prepayid=" + order.prepayId + "&timestamp=" + std::to_string(order.created) +
                         "&noncestr=" + order.outTradeNo + "&key=" + config_.Text("/pay/key"));
}

// Creates an open order for a user with a bound WeChat account. It changes no membership; that
// happens in `PayOrder`, once a notice for the order is accepted.
void AppApi::Order(Call& call, Done done) {
  const nlohmann::json* plan = FindPlan(config_.At("/plans"), call.Text("subscribe_id"));
  if (!plan) return done(Fail(ApiError::UnknownPlan));
  if (call.user->bindWeixin != 1) return done(Fail(ApiError::WeixinNotBound));
  const int64_t now = clock_.UnixSeconds();
  OrderRow order;
  // The random digits keep two orders of the same second apart.
  order.outTradeNo = "ZS" + std::to_string(now) + RandomHex(4);
  order.userid = call.UserId();
  order.planId = call.Text("subscribe_id");
  order.prepayId = "wx" + RandomHex(14);
  order.status = "open";
  // The same `now` goes out as the timestamp. `OrderSign` hashes the stored value, so the two have
  // to be equal for the signature to hold when `PayConfirm` recomputes it.
  order.created = now;
  store_.InsertOrder(order);
  Outcome o;
  o.data["prepay_id"] = order.prepayId;
  o.data["out_trade_no"] = order.outTradeNo;
  o.data["timestamp"] = std::to_string(now);
  o.data["client_sign"] = OrderSign(order);
  done(std::move(o));
}

// Marks the order paid, stores the notice and extends the membership in one transaction. It
// returns false, with nothing committed, when the user is gone, the order is no longer open or the
// notice cannot be inserted. The caller must have checked the notice before.
bool AppApi::PayOrder(const OrderRow& order, const PayNoticeRow& notice) {
  Store::Transaction tx(store_);
  // The user's row is held until the commit, so two orders of one user paid at once
  // each add their days to what the other left.
  auto owner = store_.LockUser(order.userid);
  if (!owner || !store_.MoveOrder(order.outTradeNo, "open", "paid")) return false;
  if (!store_.InsertPayNotice(notice)) return false;
  UserRow user = Effective(*owner);
  const nlohmann::json* plan = FindPlan(config_.At("/plans"), order.planId);
  // A plan that has left the configuration counts as 30 days, and a configured one as at least 1.
  const int days = plan ? std::max(1, ExtendUtil::ToInt(*plan, "days")) : 30;
  const std::string today = clock_.LocalDay();
  // Days still left are kept: with 5 left, a 30-day plan ends 35 days from today. A lapsed
  // membership was reset by `Effective`, so its new days start today.
  const std::string from = user.userType != 0 && user.subscribeEndDay > today ? user.subscribeEndDay : today;
  user.userType = 1;
  user.subscribeStatus = 1;
  user.subscribeEndDay = SandboxClock::AddDays(from, days);
  store_.SetMembership(user.userid, user.userType, user.subscribeEndDay, user.subscribeStatus);
  store_.AddSubscription(user.userid, order.planId, plan ? ExtendUtil::ToSelfString(*plan, "title") : order.planId,
                         user.subscribeEndDay, clock_.UnixSeconds());
  tx.Commit();
  return true;
}

// The map sorts the fields by name; "sign" itself and empty values are left out. The fields b=2,
// a=1 and an empty c give "a=1&b=2&key=" followed by the key, which is then hashed and put in
// capitals. `PayConfirm` signs with it and `TakeNotice` checks with it, so a change here affects
// both sides.
std::string AppApi::PaySign(const nlohmann::json& fields, const std::string& key) {
  std::map<std::string, std::string> sorted;
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      const std::string value = ExtendUtil::ToSelfString(it.value());
      if (it.key() != "sign" && !value.empty()) sorted[it.key()] = value;
    }
  }
  std::string text;
  for (const auto& [name, value] : sorted) text += name + "=" + value + "&";
  std::string sign = MD5Encrypt::Md5(text + "key=" + key);
  // `toupper` is undefined for negative values, hence the step through `unsigned char`.
  for (auto& c : sign) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return sign;
}

namespace {
int PriceOf(const nlohmann::json* plan) { return plan ? ExtendUtil::ToInt(*plan, "current_price") : 0; }
}  // namespace

// Checks a payment notice and pays its order. An empty result means it is acknowledged, whether it
// paid now or had done so before; any other text is the reason for refusal. The signature is
// checked first, so no order is looked up for a notice that was not made with the merchant key.
std::string AppApi::TakeNotice(const nlohmann::json& notice) {
  if (!notice.is_object()) return "invalid notice";
  auto text = [&](const char* name) { return ExtendUtil::ToSelfString(notice, name); };
  if (text("sign").empty() || text("sign") != PaySign(notice, config_.Text("/pay/key"))) return "sign mismatch";
  if (text("return_code") != "SUCCESS" || text("result_code") != "SUCCESS") return "not a payment";
  if (text("appid") != ZarnGame::Settings::Text("/wechat/app_id")) return "invalid appid";
  const std::string transactionId = text("transaction_id");
  const auto order = store_.FindOrder(text("out_trade_no"));
  if (transactionId.empty() || !order) return "unknown order";
  // WeChat Pay sends a notice again until it is acknowledged: the same one pays nothing more.
  if (const auto taken = store_.FindPayNotice(transactionId)) {
    return taken->outTradeNo == order->outTradeNo ? std::string() : "transaction of another order";
  }
  // The amount is compared with the price configured now, as an order stores its plan and not a
  // price.
  if (ExtendUtil::ToInt(notice, "total_fee") != PriceOf(FindPlan(config_.At("/plans"), order->planId))) {
    return "total_fee mismatch";
  }
  if (order->status != "open") return "order is " + order->status;
  PayNoticeRow row{transactionId, order->outTradeNo, text("openid"), clock_.UnixSeconds()};
  if (PayOrder(*order, row)) return {};
  // The same notice may have paid it meanwhile, on another thread or instance.
  if (const auto taken = store_.FindPayNotice(transactionId); taken && taken->outTradeNo == order->outTradeNo) return {};
  return "order is no longer open";
}

// The sender reads plain JSON: SUCCESS ends its repeats, and FAIL carries the reason from
// `TakeNotice`. A body that is not a JSON object is refused there as an invalid notice.
HttpResponse AppApi::PayNotice(const HttpRequest& request) {
  if (request.method != "POST") return HttpResponse::Text(405, "POST only\n");
  const std::string why = TakeNotice(platform::ReadJson(request.body));
  ordered_json j = ordered_json::object();
  j["return_code"] = why.empty() ? "SUCCESS" : "FAIL";
  j["return_msg"] = why.empty() ? std::string("OK") : why;
  return HttpResponse::Json(j.dump());
}

// Takes the result of the payment sheet. For "paid" it builds and signs a notice and hands it to
// `TakeNotice`, so an order paid here passes the same checks as one reported through `PayNotice`.
// `trade_state` tells the sheet the order's state where it is known.
HttpResponse AppApi::PayConfirm(const HttpRequest& request) {
  auto answer = [](const char* code, const std::string& msg, const std::string& state, const char* errCode = nullptr) {
    ordered_json j = ordered_json::object();
    j["return_code"] = code;
    j["return_msg"] = msg;
    j["trade_state"] = state;
    if (errCode) j["err_code"] = errCode;
    return j;
  };
  auto reply = [](const ordered_json& j) { return HttpResponse::Json(j.dump()); };
  if (request.method != "POST") return HttpResponse::Text(405, "POST only\n");
  std::string body = request.body;
  // In form encoding a plus sign stands for a space. Replacing it before parsing leaves a real
  // plus alone, since that is still written as %2B.
  std::replace(body.begin(), body.end(), '+', ' ');
  auto items = WebText::Parse(body);
  if (!items) return reply(answer("FAIL", "invalid form", "", "PARAM_ERROR"));
  auto field = [&](const char* name) {
    const QueryItem* item = WebText::Find(*items, name);
    return item ? item->value : std::string();
  };
  const std::string result = field("result");
  if (result != "paid" && result != "cancel" && result != "fail") {
    return reply(answer("FAIL", "invalid result", "", "PARAM_ERROR"));
  }
  const std::string prepayId = field("prepay_id");
  if (prepayId.empty()) return reply(answer("FAIL", "prepay_id missing", "", "PARAM_ERROR"));
  const auto order = store_.FindOrderByPrepay(prepayId);
  if (!order) return reply(answer("FAIL", "unknown prepay_id", "", "ORDERNOTEXIST"));
  if (field("sign") != OrderSign(*order)) return reply(answer("FAIL", "sign mismatch", order->status, "SIGNERROR"));
  // A cancelled or failed payment changes nothing, so an open order stays open for another try.
  if (result != "paid") return reply(answer("SUCCESS", "not paid", order->status));
  // The payer is the WeChat user signed in on the device, who agreed to this app.
  const std::string appid = ZarnGame::Settings::Text("/wechat/app_id");
  const auto account = WeChatApi::SessionAccount(store_, clock_, field("session"));
  if (!account) return reply(answer("FAIL", "no WeChat session", order->status, "NOAUTH"));
  if (!store_.HasWxConsent(*account, appid)) {
    return reply(answer("FAIL", "the WeChat user has not authorised the app", order->status, "NOAUTH"));
  }

  // One confirmation at a time in this process. The order is read again under the lock, as the
  // copy from above may be out of date by now. Between instances, the conditional move in
  // `PayOrder` decides.
  std::lock_guard lock(payMutex_);
  const auto current = store_.FindOrder(order->outTradeNo);
  const std::string state = current ? current->status : std::string();
  if (state == "paid") return reply(answer("FAIL", "order is paid", state, "ORDERPAID"));
  if (state != "open") return reply(answer("FAIL", "order is " + state, state, "ORDERCLOSED"));
  nlohmann::json notice = nlohmann::json::object();
  notice["return_code"] = "SUCCESS";
  notice["result_code"] = "SUCCESS";
  notice["appid"] = appid;
  notice["openid"] = WeChatApi::OpenidOf(*account);
  notice["trade_type"] = "APP";
  notice["out_trade_no"] = order->outTradeNo;
  // New for each confirmation, so `TakeNotice` does not mistake it for a notice it has already
  // taken.
  notice["transaction_id"] = "42" + std::to_string(clock_.UnixSeconds()) + RandomHex(8);
  notice["total_fee"] = PriceOf(FindPlan(config_.At("/plans"), order->planId));
  notice["nonce_str"] = RandomHex(8);
  // Set last: the signature covers the members present at this point, and one added later would
  // make the check fail.
  notice["sign"] = PaySign(notice, config_.Text("/pay/key"));
  const std::string why = TakeNotice(notice);
  if (!why.empty()) {
    const auto after = store_.FindOrder(order->outTradeNo);
    // Paid meanwhile by another sheet's report, on another instance.
    if (after && after->status == "paid") return reply(answer("FAIL", "order is paid", "paid", "ORDERPAID"));
    return reply(answer("FAIL", "the merchant refused the notice: " + why, after ? after->status : "", "SYSTEMERROR"));
  }
  ordered_json j = answer("SUCCESS", "paid", "paid");
  j["transaction_id"] = notice["transaction_id"].get<std::string>();
  return reply(j);
}

// Read-only, found by the prepay id alone. The amount is the plan's current price, the same one
// `PayConfirm` will put into the notice.
HttpResponse AppApi::PayOrderInfo(const HttpRequest& request) {
  if (request.method != "GET") return HttpResponse::Text(405, "GET only\n");
  auto items = WebText::Parse(request.query);
  const QueryItem* prepay = items ? WebText::Find(*items, "prepay_id") : nullptr;
  const auto order = prepay && !prepay->value.empty() ? store_.FindOrderByPrepay(prepay->value) : std::nullopt;
  if (!order) return HttpResponse::Text(404, "unknown prepay_id\n");
  const nlohmann::json* plan = FindPlan(config_.At("/plans"), order->planId);
  ordered_json j = ordered_json::object();
  j["amount"] = PriceOf(plan);
  j["title"] = plan ? ExtendUtil::ToSelfString(*plan, "title") : order->planId;
  j["trade_state"] = order->status;
  return HttpResponse::Json(j.dump());
}

void AppApi::QueryOrder(Call& call, Done done) {
  // Only reports: an order is paid by WeChat Pay's notice alone.
  std::optional<OrderRow> order = store_.FindOrder(call.Text("out_trade_no"));
  // An order of another user is treated as unknown, which here means an empty status and not an
  // error.
  if (order && order->userid != call.UserId()) order.reset();
  // Read again, because a payment may have extended the membership after `Handle` loaded the user.
  auto current = store_.FindUser(call.UserId());
  UserRow user = current ? Effective(*current) : *call.user;
  Outcome o;
  o.data["userid"] = user.userid;
  o.data["user_type"] = user.userType;
  o.data["subscribe_end_day"] = user.subscribeEndDay;
  o.data["subscribe_status"] = user.subscribeStatus;
  o.data["subscribe_daily_num"] = AllowanceOf(user).questionsLeft;
  // "paid", "open" (not paid) or "closed"; empty for an order of nobody here.
  o.data["order_status"] = order ? order->status : std::string();
  done(std::move(o));
}

void AppApi::CloseOrder(Call& call, Done done) {
  const auto order = store_.FindOrder(call.Text("out_trade_no"));
  // The same answer for a foreign order as for one that does not exist.
  if (!order || order->userid != call.UserId()) return done(Fail(ApiError::UnknownOrder));
  if (order->status == "paid") return done(Fail(ApiError::OrderPaid));
  store_.MoveOrder(order->outTradeNo, "open", "closed");
  Outcome o;
  o.data["order_status"] = "closed";
  done(std::move(o));
}

// Lists up to ten stored subscriptions, then the configured entries. `sort` runs on through both:
// after two stored rows the first configured one gets 2. The user id is left blank throughout.
void AppApi::Ticker(Call& call, Done done) {
  const int64_t now = clock_.UnixSeconds();
  ordered_json list = ordered_json::array();
  int sort = 0;
  for (const auto& row : store_.RecentSubscriptions(10)) {
    ordered_json e = ordered_json::object();
    e["userid"] = "";
    e["nickname"] = row.nickname.empty() ? std::string("游客") : row.nickname;
    e["headurl"] = row.headurl.empty() ? call.base + "sns/headimg/guest.png" : row.headurl;
    e["subscribe_time"] = std::to_string(row.created);
    e["subscribe_type"] = row.planTitle;
    e["sort"] = sort++;
    list.push_back(std::move(e));
  }
  const auto& fixed = config_.At("/ticker");
  if (fixed.is_array()) {
    for (const auto& t : fixed) {
      if (!t.is_object()) continue;
      const std::string nickname = ExtendUtil::ToSelfString(t, "nickname");
      ordered_json e = ordered_json::object();
      e["userid"] = "";
      e["nickname"] = nickname;
      // The picture's name comes from the nickname, so an entry keeps the same picture on every
      // call.
      e["headurl"] = call.base + "sns/headimg/" + MD5Encrypt::Md5(nickname).substr(0, 12) + ".png";
      // An entry 5 minutes old gets now minus 300. The 64-bit factor keeps a large number of
      // minutes from overflowing.
      e["subscribe_time"] = std::to_string(now - int64_t{60} * ExtendUtil::ToInt(t, "minutes_ago"));
      e["subscribe_type"] = ExtendUtil::ToSelfString(t, "subscribe_type");
      e["sort"] = sort++;
      list.push_back(std::move(e));
    }
  }
  Outcome o;
  o.data["newest_subscribe_history"] = std::move(list);
  done(std::move(o));
}

// ---- Questions and answers ----

namespace {
// Returns a pointer into `list`, or null. An empty id matches nothing, not even a preset without
// an id.
const nlohmann::json* FindPreset(const nlohmann::json& list, const std::string& id) {
  if (!list.is_array() || id.empty()) return nullptr;
  for (const auto& p : list) {
    if (p.is_object() && ExtendUtil::ToSelfString(p, "id") == id) return &p;
  }
  return nullptr;
}

// The context list: one-member objects, role to text; the question may also come as JSON text.
std::optional<std::vector<ContextEntry>> ReadContext(const nlohmann::json& value) {
  nlohmann::json list = value;
  if (value.is_string()) {
    // The list sent as text is parsed first and then held to the same rules.
    list = platform::ReadJson(value.get<std::string>());
    if (list.is_discarded()) return std::nullopt;
  }
  if (!list.is_array() || list.empty()) return std::nullopt;
  std::vector<ContextEntry> entries;
  for (const auto& item : list) {
    if (!item.is_object() || item.size() != 1) return std::nullopt;
    const auto entry = item.begin();
    const std::string& role = entry.key();
    if (role != "user" && role != "assistant") return std::nullopt;
    entries.push_back({role, ExtendUtil::ToSelfString(entry.value())});
  }
  // The list must end with a question: user, assistant, user is accepted, user, assistant is not.
  // A single bad entry rejects the whole list.
  if (entries.back().role != "user") return std::nullopt;
  return entries;
}
}  // namespace

// First half of a question: opens a slot and returns its key, which `Answer` must present together
// with the chat and chat user given here. No question is counted yet; that happens when the answer
// is ready.
void AppApi::PreAnswer(Call& call, Done done) {
  const std::string position = call.Text("qa_postion");
  if (position != "chat" && position != "pro" && position != "content") {
    return done(Fail(ApiError::BadMember, "qa_postion"));
  }
  const std::string chatId = call.Text("chatId");
  if (chatId.empty()) return done(Fail(ApiError::BadMember, "chatId"));
  // Only creation requests bring a limit of their own. For the other positions it stays 0, and
  // `Answer` takes the configured budget.
  int tokenLimit = 0;
  if (position == "content") {
    tokenLimit = call.Int("token_limit");
    if (tokenLimit <= 0) return done(Fail(ApiError::BadMember, "token_limit"));
    // With the default cap of 2000, a request for 5000 is given 2000.
    tokenLimit = std::min(tokenLimit, std::max(1, config_.Int("/answer/max_token_limit", 2000)));
  }
  SlotRow slot;
  slot.skey = RandomHex(16);
  slot.userid = call.UserId();
  slot.chatId = chatId;
  slot.chatUser = ChatUser(call.UserId(), chatId);
  slot.roleId = call.Text("role_id");
  slot.modelId = call.Text("id");
  slot.position = position;
  slot.tokenLimit = tokenLimit;
  slot.created = clock_.UnixSeconds();
  slot.requestId = call.Text("request_id");
  // With no free question left the slot is opened blocked, and the answer comes with the
  // offer to earn or buy more.
  slot.blocked = AllowanceOf(*call.user).questionsLeft == 0;
  // The same request again (the app's resend after a lost answer) gets the slot it opened.
  slot = store_.OpenSlot(slot, slot.created - kRepeatSeconds);
  // From here on `slot` is what the store returned. For a repeat that is the earlier slot, with
  // its key and its blocked state.
  Outcome o;
  o.data["chatId"] = slot.chatId;
  o.data["skey"] = slot.skey;
  o.data["chat_user"] = slot.chatUser;
  if (slot.blocked) {
    const auto& popup = config_.At("/blocked_popup");
    if (popup.is_object()) o.data["popUpContent"] = ordered_json::parse(popup.dump());
  }
  done(std::move(o));
}

// Second half of a question. The checks that change nothing come first and `UseSlot` last, so a
// refused request leaves the slot usable; after that the slot is spent, whatever becomes of the
// answer. The text then comes from the upstream model or the offline answerer, and both paths that
// produce one end in `finish`.
void AppApi::Answer(Call& call, Done done) {
  auto context = ReadContext(call.body["question"]);
  if (!context) return done(Fail(ApiError::BadMember, "question"));
  auto slot = store_.FindSlot(call.Text("skey"));
  // All three must match what `PreAnswer` handed out; the answer does not tell which one differed.
  if (!slot || slot->userid != call.UserId() || slot->chatId != call.Text("chatId") ||
      slot->chatUser != call.Text("chat_user")) {
    return done(Fail(ApiError::UnknownSlot));
  }
  if (slot->blocked) return done(Fail(ApiError::NoQuestionsLeft));
  if (clock_.UnixSeconds() - slot->created > config_.Int("/answer/slot_seconds", 600)) {
    return done(Fail(ApiError::SlotExpired));
  }
  // An early look that saves producing an answer nobody may have. The binding test is
  // `TakeQuestion` in `finish`.
  if (AllowanceOf(*call.user).questionsLeft == 0) return done(Fail(ApiError::NoQuestionsLeft));
  if (!store_.UseSlot(slot->skey)) return done(Fail(ApiError::SlotUsed));

  std::string persona, templateTitle, templateCategory;
  // The preset is looked up by the id stored in the slot, not by anything in this request. An
  // unknown id leaves the names empty.
  if (slot->position == "pro") {
    if (const auto* p = FindPreset(config_.At("/game_config/cPreQuestionConfig"), slot->modelId)) {
      persona = ExtendUtil::ToSelfString(*p, "title");
    }
  } else if (slot->position == "content") {
    if (const auto* t = FindPreset(config_.At("/game_config/cCreaterConfig"), slot->modelId)) {
      templateTitle = ExtendUtil::ToSelfString(*t, "title");
      templateCategory = ExtendUtil::ToSelfString(*t, "category");
    }
  }
  const int budget = slot->position == "content" ? slot->tokenLimit : std::max(1, config_.Int("/answer/chat_budget", 300));

  // Built now, because the offline path moves the context away further down. `AttachPopups` also
  // reads the question from this echo.
  ordered_json questionEcho = ordered_json::array();
  for (const auto& e : *context) questionEcho.push_back(ordered_json{{e.role, e.text}});

  // Counts the question and answers; shared by the offline and the upstream path.
  auto finish = [this, user = *call.user, slot = *slot, questionEcho, done](const std::string& text,
                                                                            const std::string& reason,
                                                                            const std::optional<AnswerState>& state) {
    // `finish` may run long after `Handle` has left its own try block, so store errors have to be
    // caught here for the app to get an answer.
    try {
      bool refused = false;
      Allowance a;
      store_.Committed([&] {
        // Taken here, at once with the test: other answers of the same user, on any
        // instance, may have used the last question.
        const auto day = store_.TakeQuestion(user.userid, clock_.LocalDay(),
                                             std::max(0, config_.Int("/allowance/free_questions", 5)),
                                             user.userType != 0);
        refused = !day;
        // Leaves before the conversation is saved, so a refused question does not move on the
        // stored answer.
        if (refused) return;
        if (state) {
          store_.SaveConversation(user.userid, slot.chatId, slot.position,
                                  ConversationRow{state->topic, state->full, static_cast<int64_t>(state->offset)},
                                  clock_.UnixSeconds());
        }
        a = AllowanceOf(user, *day);
      });
      // Answered after the transaction, so the app is not told of a count that was not stored.
      if (refused) return done(Fail(ApiError::NoQuestionsLeft));
      Outcome o;
      o.data["success"] = 1;
      o.data["reason"] = reason;
      o.data["question"] = questionEcho;
      o.data["answer"] = EscapeBreaks(text);
      o.data["qa_postion"] = slot.position;
      o.data["id"] = slot.modelId;
      o.data["DailyQaCount"] = a.questionsToday;
      o.data["subscribe_daily_num"] = a.questionsLeft;
      done(std::move(o));
    } catch (const StoreError& e) {
      SandboxLog::Error(e.what());
      if (m_metrics) m_metrics->CountStoreError();
      done(Fail(ApiError::Internal));
    }
  };

  // Needs both an upstream object and a configured address; otherwise the offline answerer below
  // takes over.
  if (upstream_ && !config_.Text("/upstream/url").empty()) {
    std::vector<ChatMessage> messages;
    std::string system = config_.Text("/upstream/system_prompt");
    if (!persona.empty()) system += "你现在的身份是" + persona + "。";
    if (slot->position == "content") {
      system += "请按「" + (templateTitle.empty() ? std::string("文章") : templateTitle) + "」的体裁写作，字数不超过" +
                std::to_string(budget) + "字。";
    }
    // An empty system text is left out and not sent as an empty message.
    if (!system.empty()) messages.push_back({"system", system});
    for (const auto& e : *context) messages.push_back({e.role, e.text});
    // Creation allows two tokens for each budgeted word: 800 words give 1600 tokens.
    const int maxTokens = slot->position == "content" ? budget * 2 : config_.Int("/upstream/max_tokens", 0);
    upstream_->Complete(std::move(messages), maxTokens,
                        [finish, done](UpstreamResult result) {
                          if (!result.ok) {
                            // Nothing is counted: the question was not answered.
                            SandboxLog::Warn("upstream failed: " + result.error);
                            Outcome o;
                            o.code = static_cast<int>(ApiError::UpstreamFailed);
                            o.msg = UpstreamFailureText(result);
                            return done(std::move(o));
                          }
                          // Any finish reason other than "length" is passed on as "stop". No state
                          // is saved: the model receives the whole context with each request.
                          finish(result.text, result.finishReason == "length" ? "length" : "stop", std::nullopt);
                        });
    // The answer may still be on its way; the copies of `finish` and `done` in the callback keep
    // what it needs alive.
    return;
  }

  AnswerInput input;
  input.position = slot->position;
  input.context = std::move(*context);
  input.persona = persona;
  input.templateTitle = templateTitle;
  input.templateCategory = templateCategory;
  input.budget = budget;
  // The stored answer lets a follow-up go on where the last part stopped. Creation requests
  // neither load nor save one.
  if (slot->position != "content") {
    if (auto prev = store_.FindConversation(call.UserId(), slot->chatId, slot->position)) {
      // A negative stored offset becomes 0, as the cast to `size_t` would turn it into a huge
      // position.
      input.previous = AnswerState{prev->topic, prev->full, static_cast<size_t>(std::max<int64_t>(0, prev->offset))};
    }
  }
  const AnswerOutput answer = Answerer::Answer(input);
  // The server the app starts for itself says, once a conversation, that no model answers yet.
  const auto& notice = config_.At("/answer/demo_notice");
  const bool tellDemo = notice.is_boolean() && notice.get<bool>() && !input.previous;
  // The notice goes in front of the text only and not into the saved state, so the stored offset
  // still counts from the start of the answer itself.
  finish(tellDemo ? std::string(kDemoNotice) + answer.text : answer.text, answer.reason,
         slot->position == "content" ? std::nullopt : std::optional<AnswerState>(answer.state));
}

}  // namespace sandbox
