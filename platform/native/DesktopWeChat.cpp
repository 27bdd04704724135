/*
 * Plays WeChat's part for authorising, sharing and paying. Call turns a bridge method into a sheet
 * in screen_, and the user, or AutoAnswer when the settings say so, answers it through Agree,
 * Refuse, SendShare, CancelShare or Pay. Outcomes of authorising and paying reach the app as
 * engine messages, after HTTP requests where needed; sharing sends none. The spawned coroutines
 * hold a weak pointer to life_ and test it after a wait, because this object may be gone by then.
 * revision_ rises whenever the screen changes.
 */
#include "platform/native/DesktopWeChat.h"

#include <mutex>

#include "platform/core/Awaitables.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"
#include "platform/core/JsonRead.h"
#include "platform/core/Task.h"

namespace platform {
namespace {

std::mutex g_httpMutex;
// Shared by all instances and asked anew for each request, so a replaced source takes effect from
// the next one.
std::function<std::shared_ptr<net::IHttpClient>()> g_httpSource;

std::shared_ptr<net::IHttpClient> Client() {
  std::lock_guard lock(g_httpMutex);
  // The source runs under the lock, so it must not call SetHttpSource, which takes the same mutex.
  return g_httpSource ? g_httpSource() : nullptr;
}

nlohmann::json Member(const nlohmann::json& parent, const char* name) {
  if (parent.is_object()) {
    auto it = parent.find(name);
    if (it != parent.end() && it->is_object()) return *it;
  }
  // An empty object lets lookups be nested and value() be called without testing each level.
  return nlohmann::json::object();
}

std::string TextArg(const NativeArgs& args, size_t i, const char* method) {
  if (i >= args.size()) throw NativeError(std::string(method) + ": missing argument " + std::to_string(i + 1));
  return AsText(args[i]);
}

Task<net::HttpResponse> Send(net::HttpRequest request) {
  std::shared_ptr<net::IHttpClient> client = Client();
  // A missing client is reported as a failed response, not an exception, so callers need no
  // separate path for it.
  if (!client) {
    net::HttpResponse none;
    none.networkError = true;
    none.error = "no HTTP client";
    co_return none;
  }
  // Replaces any timeout the caller has set.
  request.timeoutSeconds = 15;
  co_return co_await net::SendAsync(std::move(client), std::move(request));
}

void Deliver(const std::string& method, const std::string& argument) {
  // Without an engine the message is dropped silently.
  if (Engine* e = Engine::Current()) e->SendMessage(DesktopWeChat::kReceiver, method, argument);
}

// The price in hundredths of a yuan as the sheet shows it: "￥58", "￥19.9".
std::string Yuan(int64_t hundredths) {
  std::string out = "￥" + std::to_string(hundredths / 100);
  int64_t rest = hundredths % 100;
  // The remainder has the sign of the price, so it is made positive to keep a second minus sign
  // out of the digits.
  if (rest < 0) rest = -rest;
  if (rest) {
    // Tens and units are added separately to drop a trailing zero but keep a leading one: 1990
    // leaves 90 and gives "19.9", 1905 leaves 5 and gives "19.05".
    out += "." + std::to_string(rest / 10);
    if (rest % 10) out += std::to_string(rest % 10);
  }
  return out;
}

Task<> CodeFor(std::weak_ptr<int> life, std::string url) {
  net::HttpResponse r = co_await Send(net::Get(std::move(url)));
  // The wait may have outlived the DesktopWeChat; then the app gets no message at all.
  if (life.expired()) co_return;
  if (!r.Ok()) {
    Deliver("ReceiveAuthorizeErrorMsg", "授权失败：无法连接微信 (" + r.error + ")");
    co_return;
  }
  nlohmann::json j = ReadJson(r.body);
  // A missing code, one that is not a string and an empty one all end up as the empty string, and
  // so as a refusal with a reason.
  std::string code = j.is_object() && j.contains("code") && j["code"].is_string() ? j["code"].get<std::string>() : "";
  if (code.empty()) {
    std::string why = j.is_object() ? j.value("errmsg", std::string("no code")) : std::string("unreadable answer");
    Deliver("ReceiveAuthorizeErrorMsg", "授权失败：" + why);
    co_return;
  }
  Deliver("ReceiveAuthorizeMsg", code);
}

}  // namespace

void DesktopWeChat::SetHttpSource(std::function<std::shared_ptr<net::IHttpClient>()> source) {
  std::lock_guard lock(g_httpMutex);
  g_httpSource = std::move(source);
}

DesktopWeChat::DesktopWeChat(const nlohmann::json& settings, std::function<std::string()> account)
    : account_(std::move(account)) {
  const nlohmann::json wechat = Member(settings, "wechat");
  host_ = wechat.value("api_host", std::string(kDefaultHost));
  // An empty host has to be replaced before back() is called, which is undefined on an empty
  // string.
  if (host_.empty()) host_ = kDefaultHost;
  // Request paths are appended without a leading slash, so the host must end in one.
  if (host_.back() != '/') host_ += '/';
  appId_ = wechat.value("app_id", std::string());
  const nlohmann::json desktop = Member(Member(settings, "desktop"), "wechat");
  auto mode = [&](const char* name, std::initializer_list<const char*> allowed) {
    // A missing setting, or one that is not a string, counts as "ask" without a warning.
    std::string m = desktop.contains(name) && desktop[name].is_string() ? desktop[name].get<std::string>() : "ask";
    for (const char* a : allowed)
      if (m == a) return m;
    if (m != "ask") Report(LogLevel::Warning, std::string("desktop.wechat.") + name + ": unknown answer \"" + m + "\"; the user answers");
    return std::string("ask");
  };
  authMode_ = mode("auth", {"agree", "refuse"});
  payMode_ = mode("pay", {"pay", "cancel", "fail"});
  shareMode_ = mode("share", {"send", "cancel"});
}

DesktopWeChat::~DesktopWeChat() = default;

bool DesktopWeChat::Handles(const std::string& method) {
  // Keep this list in step with Call: a name present only here would reach the error at the end of
  // its chain.
  return method == "AuthronizeWX" || method == "ShareText" || method == "regToWx" || method == "SharePic" ||
         method == "WXPay";
}

// Returns the empty value at once; the outcome comes later. A sheet that is already open is
// replaced.
NativeValue DesktopWeChat::Call(const std::string& method, const NativeArgs& args) {
  if (method == "regToWx") return std::monostate{};
  Screen s;
  if (method == "AuthronizeWX") {
    s.sheet = Sheet::Auth;
    s.appName = "智能助手";
  } else if (method == "ShareText") {
    s.sheet = Sheet::Share;
    s.text = TextArg(args, 0, "ShareText");
  } else if (method == "SharePic") {
    s.sheet = Sheet::Share;
    s.text = TextArg(args, 1, "SharePic");
    s.picture = true;
  } else if (method == "WXPay") {
    // A missing argument throws before order_ or screen_ is changed, so a bad call leaves the open
    // sheet as it was.
    order_ = {TextArg(args, 0, "WXPay"), TextArg(args, 1, "WXPay"), TextArg(args, 2, "WXPay"), TextArg(args, 3, "WXPay")};
    s.sheet = Sheet::Pay;
    s.busy = true;  // until the order's amount is known
  } else {
    throw NativeError("no native method WXBridge." + method);
  }
  Open(std::move(s));
  if (screen_.sheet == Sheet::Pay) {
    // WeChat shows what the order costs: it asks its own side about the prepay id.
    std::weak_ptr<int> life = life_;
    std::string url = host_ + "pay/desktop_order?prepay_id=" + net::UrlEncode(order_.prepayId);
    // The lambda captures nothing and takes everything as parameters: the lambda object is gone
    // after this statement, while parameters live on in the coroutine's frame.
    Spawn([](DesktopWeChat* self, std::weak_ptr<int> life, std::string url) -> Task<> {
      net::HttpResponse r = co_await Send(net::Get(std::move(url)));
      // The order of the tests matters, since self may be used only while life holds. The second
      // one stops a late answer from writing into a different sheet.
      if (life.expired() || self->screen_.sheet != Sheet::Pay) co_return;
      nlohmann::json j = ReadJson(r.body);
      // The amount must be a whole number of hundredths; 19.9 would count as unreadable.
      if (r.Ok() && j.is_object() && j.contains("amount") && j["amount"].is_number_integer()) {
        self->screen_.amount = Yuan(j["amount"].get<int64_t>());
        self->screen_.title = j.value("title", std::string());
      } else {
        self->screen_.amount = "";
        self->screen_.title = "无法读取订单";
      }
      // Cleared whether or not the order could be read, so the sheet can be answered either way.
      // This must precede AutoAnswer, because Pay ignores answers while busy is set.
      self->screen_.busy = false;
      ++self->revision_;
      self->AutoAnswer(Sheet::Pay);
    }(this, life, std::move(url)));
  } else {
    AutoAnswer(screen_.sheet);
  }
  return std::monostate{};
}

void DesktopWeChat::Open(Screen screen) {
  screen_ = std::move(screen);
  ++revision_;
}

void DesktopWeChat::Close() {
  screen_ = Screen{};
  ++revision_;
}

void DesktopWeChat::AutoAnswer(Sheet sheet) {
  const std::string& mode = sheet == Sheet::Auth ? authMode_ : sheet == Sheet::Pay ? payMode_ : shareMode_;
  if (mode == "ask") return;
  std::weak_ptr<int> life = life_;
  // The mode is passed as a copy, so the coroutine does not depend on a member of an object that
  // may be gone.
  Spawn([](DesktopWeChat* self, std::weak_ptr<int> life, Sheet sheet, std::string mode) -> Task<> {
    // Waiting a frame keeps the answer from arriving inside the app's own call.
    co_await NextFrame();
    // The user may have answered within that frame, or another kind of sheet may have opened.
    if (life.expired() || self->screen_.sheet != sheet) co_return;
    if (mode == "agree") self->Agree();
    if (mode == "refuse") self->Refuse();
    if (mode == "send") self->SendShare();
    // "cancel" is a valid setting for both sharing and paying, so here the sheet decides which one
    // is meant.
    if (mode == "cancel" && sheet == Sheet::Share) self->CancelShare();
    if (mode == "pay") self->Pay(PayResult::Paid);
    if (mode == "cancel" && sheet == Sheet::Pay) self->Pay(PayResult::Cancel);
    if (mode == "fail") self->Pay(PayResult::Fail);
  }(this, life, sheet, mode));
}

void DesktopWeChat::Agree() {
  // An answer that does not fit the open sheet is ignored; the other answer methods begin with the
  // same test.
  if (screen_.sheet != Sheet::Auth) return;
  Close();
  std::string account = account_ ? account_() : std::string();
  std::string url = host_ + "connect/oauth2/desktop_code?appid=" + net::UrlEncode(appId_);
  // The account is left out of the request when there is none, not sent empty.
  if (!account.empty()) url += "&account=" + net::UrlEncode(account);
  Spawn(CodeFor(life_, std::move(url)));
}

void DesktopWeChat::Refuse() {
  if (screen_.sheet != Sheet::Auth) return;
  Close();
  Deliver("ReceiveAuthorizeErrorMsg", "用户拒绝授权");
}

void DesktopWeChat::SendShare() {
  if (screen_.sheet != Sheet::Share) return;
  // The text has to be taken before Close, which resets screen_.
  shared_.push_back(screen_.text);
  Report(LogLevel::Info, "desktop WeChat: shared " + std::to_string(screen_.text.size()) + " bytes");
  Close();
}

void DesktopWeChat::CancelShare() {
  if (screen_.sheet == Sheet::Share) Close();
}

void DesktopWeChat::Pay(PayResult result) {
  // busy covers both the time before the order is known and the time a report is under way, so a
  // second press cannot send a second report.
  if (screen_.sheet != Sheet::Pay || screen_.busy) return;
  screen_.busy = true;
  ++revision_;
  const char* word = result == PayResult::Paid ? "paid" : result == PayResult::Cancel ? "cancel" : "fail";
  // WeChat Pay takes a payment from the WeChat user signed in here, so a payment goes
  // with that user's session.
  std::string sessionUrl;
  if (result == PayResult::Paid) {
    const std::string account = account_ ? account_() : std::string();
    sessionUrl = host_ + "connect/desktop_session";
    if (!account.empty()) sessionUrl += "?account=" + net::UrlEncode(account);
  }
  // The order is copied, so a later WXPay that overwrites order_ does not alter a payment already
  // under way.
  Spawn([](DesktopWeChat* self, std::weak_ptr<int> life, std::string sessionUrl, Order order, std::string word,
           PayResult result) -> Task<> {
    net::Form form = {{"prepay_id", order.prepayId}, {"sign", order.sign}, {"result", word}};
    if (!sessionUrl.empty()) {
      net::HttpResponse s = co_await Send(net::Get(std::move(sessionUrl)));
      if (life.expired()) co_return;
      nlohmann::json j = ReadJson(s.body);
      // Without a session the report still goes out, just without that field, and the reply
      // decides the result.
      if (s.Ok() && j.is_object() && j.contains("session") && j["session"].is_string()) {
        form.push_back({"session", j["session"].get<std::string>()});
      }
    }
    net::HttpResponse r = co_await Send(net::FormPost(self->host_ + "pay/desktop_confirm", form));
    if (life.expired()) co_return;
    nlohmann::json j = ReadJson(r.body);
    const bool taken = r.Ok() && j.is_object() && j.value("return_code", std::string()) == "SUCCESS";
    std::string code = "-1";
    // Cancel gives "-2" whether or not the report was taken. "-1" remains for a chosen failure and
    // for a payment that was not taken.
    if (result == PayResult::Cancel) code = "-2";
    // Paid counts only when WeChat Pay took the payment; a failed report is a failed payment.
    if (result == PayResult::Paid && taken) code = "0";
    if (!taken) Report(LogLevel::Warning, "desktop WeChat: the payment report was not taken: " +
                                              (r.Ok() ? j.value("return_msg", std::string("unreadable answer")) : r.error));
    // Closing first means that a sheet opened in response to the message is not the one closed
    // here.
    self->Close();
    Deliver("ReceiveAuthorizeMsgPay", code);
  }(this, life_, std::move(sessionUrl), order_, word, result));
}

}  // namespace platform
