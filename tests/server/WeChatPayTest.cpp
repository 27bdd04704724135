// WeChat sign-in legs, binding, orders with the emulated payment, and the ticker.
#include "server/AppApi.h"
#include "server/WeChatApi.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/WeChatSteps.h"

namespace sandbox_test {
namespace {

// One sandbox and one movable clock serve the whole test, so the order of the steps matters. Three
// codes are prepared in different states (too old, already exchanged, still unused), and the table
// then runs from the refusals to the one exchange that succeeds. The last part covers the limits
// of a code's and a token's life.
TEST(SandboxWeChat, TokenLegChecksAppCredentialsAndCodes) {
  Harness h;
  const std::string appid = ZarnGame::Settings::Text("/wechat/app_id");
  // Issued before the clock moves, so this code is 301 seconds old when the table runs, while the
  // two issued after the move are still in date.
  const std::string stale = IssueCode(h, "acct1");
  h.Advance(std::chrono::seconds(301));
  const std::string used = IssueCode(h, "acct1");
  // Exchanging the code here leaves a grant with an access token in the store. The later row for
  // this code can then show that a refused second exchange does not replace that token.
  const std::string firstToken = Get(h, TokenUrl(used)).value("access_token", "");
  ASSERT_FALSE(firstToken.empty());
  const std::string fresh = IssueCode(h, "acct1");
  struct Case {
    const char* what;
    std::string target;
    std::string code;
    int errcode;  // 0: a token
  } cases[] = {
      {"wrong app id", TokenUrl(fresh, "wx0"), fresh, 40013},
      {"wrong secret", TokenUrl(fresh, appid, "nope"), fresh, 40125},
      {"no code", TokenUrl(""), "", 40029},
      {"a code never issued", TokenUrl("acct1.n1"), "acct1.n1", 40029},
      {"a code used before", TokenUrl(used), used, 40163},
      {"a code older than five minutes", TokenUrl(stale), stale, 42003},
      // The refusals above took nothing: the fresh code still works, once.
      {"good", TokenUrl(fresh), fresh, 0},
      {"good, again", TokenUrl(fresh), fresh, 40163},
  };
  // The rows share state: the last one expects 40163 because the row before it spent the same
  // code. Reordering them changes what the server should answer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<sandbox::WxGrantRow> before, after;
    // The store is read through InServer, and the row is kept in a local so that it can be
    // compared after the request. For the empty code and the one never issued, both reads are
    // expected to agree that there is no grant.
    h.InServer([&](sandbox::SandboxCore& core) { before = core.store().FindWxGrantByCode(c.code); });
    const auto j = Get(h, c.target);
    // A successful reply carries no errcode, so the default of 0 makes it match the row that
    // expects a token.
    EXPECT_EQ(j.value("errcode", 0), c.errcode);
    EXPECT_EQ(j.contains("errmsg"), c.errcode != 0);
    EXPECT_EQ(j.contains("access_token"), c.errcode == 0);
    h.InServer([&](sandbox::SandboxCore& core) { after = core.store().FindWxGrantByCode(c.code); });
    if (c.errcode != 0) {
      EXPECT_EQ(after.has_value(), before.has_value());
      if (after) EXPECT_EQ(after->accessToken, before->accessToken);
    }
  }
  EXPECT_EQ(Get(h, TokenUrl(used))["errmsg"], "code been used");
  EXPECT_EQ(Get(h, TokenUrl("acct1.n2"))["errmsg"], "invalid code");
  // Just inside its five minutes a code is taken.
  const std::string late = IssueCode(h, "acct1");
  // Exactly 300 seconds is still accepted, while the code above was refused at 301, so the limit
  // itself counts as in time.
  h.Advance(std::chrono::seconds(300));
  EXPECT_TRUE(Get(h, TokenUrl(late)).contains("access_token"));

  // A code stands for the account that agreed: the same account on every sign-in.
  EXPECT_EQ(SignInToWeChat(h, IssueCode(h, "acct1")).openid, SignInToWeChat(h, IssueCode(h, "acct1")).openid);
  EXPECT_NE(SignInToWeChat(h, IssueCode(h, "acct1")).openid, SignInToWeChat(h, IssueCode(h, "acct2")).openid);

  const WeChatUser w = SignInToWeChat(h, IssueCode(h, "acct3"));
  // This has to come before the clock moves: the token is still live, so the refusal can only be
  // about the openid that does not belong to it. After 7201 seconds even the right openid gets
  // 42001.
  EXPECT_EQ(Get(h, "/sns/userinfo?access_token=" + w.accessToken + "&openid=other")["errcode"], 40003);
  h.Advance(std::chrono::seconds(7201));
  EXPECT_EQ(Get(h, "/sns/userinfo?access_token=" + w.accessToken + "&openid=" + w.openid)["errcode"], 42001);
  // The picture address is absolute. Cutting off the sandbox's base address and putting one slash
  // in front gives the request path, which relies on the base address ending in a slash.
  const RawResponse head = HttpCall(h.port(), "GET", "/" + w.headimgurl.substr(h.url().size()));
  EXPECT_EQ(head.headers.at("content-type"), "image/png");
}

// What the payment sheet reports to WeChat Pay, form-encoded; empty members are left out.
nlohmann::json Confirm(Harness& h, const std::string& prepayId, const std::string& sign, const std::string& result,
                       const std::string& session = {}) {
  // The result goes in without encoding, so callers must pass a plain word such as paid or cancel.
  // An empty prepay id or session is dropped from the body altogether, which lets a test send a
  // report that lacks the member.
  std::string body = "sign=" + FormEncode(sign) + "&result=" + result;
  if (!prepayId.empty()) body += "&prepay_id=" + FormEncode(prepayId);
  if (!session.empty()) body += "&session=" + FormEncode(session);
  const RawResponse r = HttpCall(h.port(), "POST", "/pay/desktop_confirm",
                                 {{"content-type", "application/x-www-form-urlencoded"}}, body);
  // Refusals also arrive with status 200 and are told apart by return_code and err_code in the
  // body, so this check holds for them too.
  EXPECT_EQ(r.status, 200);
  // With exceptions switched off, a body that is not JSON gives a discarded value instead of
  // throwing, and the caller's own expectations then fail.
  return nlohmann::json::parse(r.body, nullptr, false);
}

TEST(SandboxWeChat, DesktopCodesAreFreshAndNameTheirAccount) {
  Harness h;
  const std::string appid = ZarnGame::Settings::Text("/wechat/app_id");
  const auto first = Get(h, "/connect/oauth2/desktop_code?appid=" + appid + "&account=alice");
  const auto second = Get(h, "/connect/oauth2/desktop_code?appid=" + appid + "&account=alice");
  ASSERT_TRUE(first.contains("code"));
  EXPECT_NE(first["code"], second["code"]);
  // Both codes are still unspent here, since each can be exchanged once. Different codes for one
  // account must lead to the same openid.
  EXPECT_EQ(SignInToWeChat(h, first["code"]).openid, SignInToWeChat(h, second["code"]).openid);
  EXPECT_EQ(Get(h, "/connect/oauth2/desktop_code?appid=wx0")["errcode"], 40013);
  // The %2F decodes to a slash, so the server sees the account name a/b and refuses it. The
  // session address below refuses the same name with the same code.
  EXPECT_EQ(Get(h, "/connect/oauth2/desktop_code?appid=" + appid + "&account=a%2Fb")["errcode"], 40002);
  EXPECT_NE(Session(h, "alice"), Session(h, "alice"));
  EXPECT_EQ(Get(h, "/connect/desktop_session?account=a%2Fb")["errcode"], 40002);
}

TEST(SandboxWeChat, BindingTakesWeChatsProfileAndNeedsALiveToken) {
  Harness h;
  const Account a = h.Register("device-bind");
  WeChatUser w = SignInToWeChat(h, IssueCode(h, "binder"));
  const std::string wechatNick = w.nickname;
  // The tokens and openid stay genuine and just the profile is altered on the client's side. The
  // bind must therefore succeed and still answer with the nickname read from WeChat before this
  // change.
  w.nickname = "冒名顶替";
  w.headimgurl = "http://elsewhere.example/x.png";
  const ApiReply bound = Bind(h, a, w);
  ASSERT_EQ(bound.Code(), 0) << bound.Msg();
  EXPECT_EQ(bound.Data()["nickname"], wechatNick);
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix: the picture must be served by the sandbox and not by the address the client sent.
  EXPECT_EQ(bound.Data()["headurl"].get<std::string>().rfind(h.url(), 0), 0u);
  // Signed in again later, the stored profile is still WeChat's.
  const ApiReply login = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  EXPECT_EQ(login.Data()["nickname"], wechatNick);

  const Account b = h.Register("device-late");
  const WeChatUser late = SignInToWeChat(h, IssueCode(h, "late"));
  // The token was good when it was issued and is now past its life, so the bind is refused with
  // 4101. The login that follows reads the stored state and shows that the refusal left the
  // account unbound.
  h.Advance(std::chrono::seconds(7201));
  const ApiReply expired = Bind(h, b, late);
  EXPECT_EQ(expired.Code(), 4101);
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(b)}}, b).Data()["bind_weixin"], 0);
}

// The client sends only WeChat's code: the server exchanges it under its own secret.
TEST(SandboxWeChat, BindingWithTheCodeExchangesItOnTheServer) {
  Harness h;
  const Account a = h.Register("device-code");
  // Sends the code with no openid, tokens or profile, so whatever the reply says about the WeChat
  // user has to come from the server's own exchange.
  auto bindCode = [&](const Account& who, const std::string& code) {
    return h.Call("egw", {{"verifyinfo", Harness::VerifyInfo(who)}, {"device_id", "d"}, {"code", code}}, who);
  };
  const std::string code = IssueCode(h, "coder");
  const ApiReply bound = bindCode(a, code);
  ASSERT_EQ(bound.Code(), 0) << bound.Msg();
  EXPECT_EQ(bound.Data()["bind_weixin"], 1);
  // The openid follows from the account name and the nickname from the openid, so the expected
  // value can be computed without asking the sandbox for the profile.
  EXPECT_EQ(bound.Data()["nickname"], sandbox::WeChatApi::NicknameOf(sandbox::WeChatApi::OpenidOf("coder")));
  EXPECT_EQ(bound.Data()["headurl"].get<std::string>().rfind(h.url(), 0), 0u);
  // The same bind again (its answer lost on the way) is the same bind; another account
  // cannot take the code.
  const ApiReply again = bindCode(a, code);
  EXPECT_EQ(again.Code(), 0) << again.Msg();
  EXPECT_EQ(again.Data()["userid"], a.userid);
  const Account b = h.Register("device-code-2");
  EXPECT_EQ(bindCode(b, code).Code(), 4101);
  // The token address reports the code as used although the test never exchanged it there, which
  // shows that the bind did.
  EXPECT_EQ(Get(h, TokenUrl(code))["errcode"], 40163) << "the server spent the code";

  const std::string stale = IssueCode(h, "coder2");
  h.Advance(std::chrono::seconds(301));
  // Account b was already refused the code spent by the first account. After these two refusals as
  // well, it must still be unbound.
  for (const std::string& refused : {std::string("coder.never-issued"), stale}) {
    const ApiReply r = bindCode(b, refused);
    EXPECT_EQ(r.Code(), 4101) << refused;
  }
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(b)}}, b).Data()["bind_weixin"], 0);
  // An empty code counts as a missing parameter and gets 1004, not the 4101 of a code that was
  // sent and refused.
  EXPECT_EQ(bindCode(b, "").Code(), 1004) << "neither a code nor an identity";
}

// The store's view of an account's membership and orders.
struct Ledger {
  int userType = 0;
  std::string endDay;
  std::string status;  // of the order looked at
  size_t subscriptions = 0;
  // The defaulted comparison covers each member, so one equality check shows that neither the
  // membership, the order nor the number of subscriptions moved. A member added later joins the
  // check without further work.
  bool operator==(const Ledger&) const = default;
};

// Reads everything in one visit to the server, so the values belong to the same moment. The result
// is a plain copy that can be kept and compared with a later one.
Ledger LedgerOf(Harness& h, const Account& a, const std::string& tradeNo) {
  Ledger l;
  h.InServer([&](sandbox::SandboxCore& core) {
    const auto user = core.store().FindUser(a.userid);
    // A missing user reads as -1, which cannot be confused with the 0 of an account without
    // membership. A missing order likewise gives an empty status instead of open.
    l.userType = user ? user->userType : -1;
    l.endDay = user ? user->subscribeEndDay : "";
    const auto order = core.store().FindOrder(tradeNo);
    l.status = order ? order->status : "";
    l.subscriptions = core.store().RecentSubscriptions(100).size();
  });
  return l;
}

// One account goes through three orders: the first is paid on the sheet, the second closed, and
// the third stays open while bad notices arrive. Snapshots of the store around each attempt show
// whether anything changed, since an answer alone would not prove it.
TEST(SandboxWeChat, OnlyThePaymentSheetPaysAnOrder) {
  Harness h;
  const Account a = h.Register("device-pay");
  // The two refusals are kept apart by their order: the first comes before the bind, and the
  // unknown plan is tried after it, so that 4001 can only be about the plan.
  EXPECT_EQ(NewOrder(h, a, "1").Code(), 4002);  // WeChat not bound
  ASSERT_EQ(Bind(h, a, SignInToWeChat(h, IssueCode(h, "payer"))).Code(), 0);
  EXPECT_EQ(NewOrder(h, a, "99").Code(), 4001);
  // Taken before the clock moves so that it is out of date for the table below. The session used
  // for paying is requested after the move.
  const std::string lapsed = Session(h, "payer");
  h.Advance(std::chrono::seconds(7201));

  const ApiReply order = NewOrder(h, a, "1");
  ASSERT_EQ(order.Code(), 0) << order.Msg();
  for (const char* member : {"prepay_id", "out_trade_no", "timestamp", "client_sign"}) {
    EXPECT_FALSE(order.Data()[member].get<std::string>().empty()) << member;
  }
  const std::string prepay = order.Data()["prepay_id"], sign = order.Data()["client_sign"];
  const std::string tradeNo = order.Data()["out_trade_no"];

  const auto sheet = Get(h, "/pay/desktop_order?prepay_id=" + prepay);
  EXPECT_EQ(sheet["amount"], 5800);
  EXPECT_EQ(sheet["title"], "月度会员");
  EXPECT_EQ(HttpCall(h.port(), "GET", "/pay/desktop_order?prepay_id=wx0").status, 404);

  // Queried before any payment, again and again: never paid.
  for (int i = 0; i < 3; ++i) {
    const ApiReply q = Query(h, a, tradeNo);
    EXPECT_EQ(q.Data()["order_status"], "open");
    EXPECT_EQ(q.Data()["user_type"], 0);
  }
  const std::string session = Session(h, "payer");
  // The reference for each refused report. The order has to be open here, or the refusals could
  // come from its state and not from the fault named in the row.
  const Ledger unpaid = LedgerOf(h, a, tradeNo);
  ASSERT_EQ(unpaid.status, "open");
  struct Case {
    const char* what;
    std::string prepay, sign, result, session, returnCode, errCode;
  } refused[] = {
      {"bad sign", prepay, std::string(32, '0'), "paid", session, "FAIL", "SIGNERROR"},
      {"unknown prepay id", "wx0", sign, "paid", session, "FAIL", "ORDERNOTEXIST"},
      {"no prepay id", "", sign, "paid", session, "FAIL", "PARAM_ERROR"},
      {"unknown result", prepay, sign, "maybe", session, "FAIL", "PARAM_ERROR"},
      {"no WeChat session", prepay, sign, "paid", "", "FAIL", "NOAUTH"},
      {"a session WeChat never issued", prepay, sign, "paid", std::string(48, 'a'), "FAIL", "NOAUTH"},
      {"a lapsed session", prepay, sign, "paid", lapsed, "FAIL", "NOAUTH"},
      {"a WeChat user who never agreed to the app", prepay, sign, "paid", Session(h, "stranger"), "FAIL", "NOAUTH"},
      {"cancelled on the sheet", prepay, sign, "cancel", session, "SUCCESS", ""},
      {"failed on the sheet", prepay, sign, "fail", session, "SUCCESS", ""},
  };
  // Cancel and fail are valid reports, so they are answered with SUCCESS, yet they carry no
  // transaction id and leave the order open. That is why the same order can still be paid after
  // the loop.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const auto answer = Confirm(h, c.prepay, c.sign, c.result, c.session);
    EXPECT_EQ(answer["return_code"], c.returnCode);
    EXPECT_EQ(answer.value("err_code", ""), c.errCode);
    EXPECT_FALSE(answer.contains("transaction_id"));
    EXPECT_EQ(LedgerOf(h, a, tradeNo), unpaid);
  }

  const auto taken = Confirm(h, prepay, sign, "paid", session);
  EXPECT_EQ(taken["trade_state"], "paid");
  const std::string transactionId = taken.value("transaction_id", "");
  ASSERT_FALSE(transactionId.empty());
  const ApiReply paid = Query(h, a, tradeNo);
  EXPECT_EQ(paid.Data()["order_status"], "paid");
  EXPECT_EQ(paid.Data()["user_type"], 1);
  EXPECT_EQ(paid.Data()["subscribe_end_day"], "2024-06-05");  // 30 days from 2024-05-06
  EXPECT_EQ(paid.Data()["subscribe_daily_num"], -1);
  // Closing works on an open order, as the second order below shows with code 0. A paid one is
  // refused with 4004.
  EXPECT_EQ(h.Call("fas", {{"verifyinfo", Harness::VerifyInfo(a)}, {"out_trade_no", tradeNo}}, a).Code(), 4004);
  const Ledger once = LedgerOf(h, a, tradeNo);
  EXPECT_EQ(once.subscriptions, unpaid.subscriptions + 1);

  // Once paid, neither the sheet's report again nor WeChat Pay's notice again pays more.
  const auto again = Confirm(h, prepay, sign, "paid", session);
  EXPECT_EQ(again["return_code"], "FAIL");
  EXPECT_EQ(again["err_code"], "ORDERPAID");
  EXPECT_EQ(LedgerOf(h, a, tradeNo), once);
  // Repeats the payment just made, with the same order, transaction id and amount. It is left
  // without a sign because Notify adds one to its own copy, so this object can be reused as the
  // pattern for the notices further down.
  const nlohmann::json notice = {{"return_code", "SUCCESS"}, {"result_code", "SUCCESS"},
                                 {"appid", ZarnGame::Settings::Text("/wechat/app_id")},
                                 {"openid", sandbox::WeChatApi::OpenidOf("payer")}, {"trade_type", "APP"},
                                 {"out_trade_no", tradeNo}, {"transaction_id", transactionId}, {"total_fee", 5800},
                                 {"nonce_str", "n1"}};
  const std::string key = PayKey(h);
  const auto replayed = Notify(h, notice, key);
  EXPECT_EQ(replayed["return_code"], "SUCCESS");  // acknowledged, so WeChat Pay stops sending it
  EXPECT_EQ(LedgerOf(h, a, tradeNo), once);

  // A closed order cannot be paid afterwards and changes nothing.
  const ApiReply second = NewOrder(h, a, "3");
  const std::string secondNo = second.Data()["out_trade_no"];
  EXPECT_EQ(h.Call("fas", {{"verifyinfo", Harness::VerifyInfo(a)}, {"out_trade_no", secondNo}}, a).Code(), 0);
  // The sign, prepay id and session are all good, so the closed state is the only reason left for
  // the refusal. The end day read afterwards is still the one from the first order.
  const auto closed = Confirm(h, second.Data()["prepay_id"], second.Data()["client_sign"], "paid", session);
  EXPECT_EQ(closed["err_code"], "ORDERCLOSED");
  const ApiReply afterClose = Query(h, a, secondNo);
  EXPECT_EQ(afterClose.Data()["order_status"], "closed");
  EXPECT_EQ(afterClose.Data()["subscribe_end_day"], "2024-06-05");

  // Notices that are not WeChat Pay's for an open order pay nothing.
  const ApiReply third = NewOrder(h, a, "1");
  const std::string thirdNo = third.Data()["out_trade_no"];
  const Ledger before = LedgerOf(h, a, thirdNo);
  // The order must be open, so that each refusal below is owed to the notice and not to an order
  // that could no longer be paid.
  ASSERT_EQ(before.status, "open");
  // Builds a notice that fits the third order and then replaces one member. The replacement comes
  // last so that it can also override the fresh transaction id, as the row with the first order's
  // transaction needs.
  auto with = [&](const char* name, nlohmann::json value) {
    nlohmann::json n = notice;
    n["out_trade_no"] = thirdNo;
    n["transaction_id"] = "4200000000000001";
    n[name] = std::move(value);
    return n;
  };
  struct Forged {
    const char* what;
    nlohmann::json notice;
    std::string key;
  } forged[] = {
      {"signed with another key", with("nonce_str", "n2"), "not-the-key"},
      {"a transaction paid for another order", with("transaction_id", transactionId), key},
      {"less than the price", with("total_fee", 1), key},
      {"a failed payment", with("result_code", "FAIL"), key},
      {"another app", with("appid", "wx0"), key},
      {"no sign", [&] {
         // Notify signs a notice unless the member is present, so an empty sign passes through
         // untouched and reaches the server as it is.
         nlohmann::json n = with("nonce_str", "n3");
         n["sign"] = "";
         return n;
       }(), key},
  };
  for (const auto& c : forged) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Notify(h, c.notice, c.key)["return_code"], "FAIL");
    EXPECT_EQ(LedgerOf(h, a, thirdNo), before);
  }

  const ApiReply ticker = h.Call("VVA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a);
  const auto& list = ticker.Data()["newest_subscribe_history"];
  // This test has paid a single order, so the ticker must hold entries besides that one. The first
  // entry carries the title of the plan just paid.
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0]["subscribe_type"], "月度会员");
  EXPECT_EQ(HttpCall(h.port(), "GET", "/" + list[0]["headurl"].get<std::string>().substr(h.url().size()))
                .headers.at("content-type"),
            "image/png");

  // Binding the same WeChat account from another device signs in to the bound account.
  const Account other = h.Register("device-pay-2");
  // A new code for the same WeChat account gives the same openid, which already belongs to the
  // first account. The reply therefore names that account and its membership, not the device's
  // newly registered one.
  const ApiReply rebound = Bind(h, other, SignInToWeChat(h, IssueCode(h, "payer")));
  EXPECT_EQ(rebound.Data()["userid"], a.userid);
  EXPECT_EQ(rebound.Data()["user_type"], 1);
}

// The order is paid by the notice alone, with no report from the sheet. The second sending must be
// acknowledged like the first without granting the membership again.
TEST(SandboxWeChat, ASignedNoticePaysItsOrderOnce) {
  Harness h;
  const Account a = h.Register("device-notice");
  ASSERT_EQ(Bind(h, a, SignInToWeChat(h, IssueCode(h, "noticed"))).Code(), 0);
  const std::string tradeNo = NewOrder(h, a, "1").Data()["out_trade_no"];
  // Carries fewer members than the notice in the test above: openid, trade_type and nonce_str are
  // left out, and it is still accepted.
  nlohmann::json notice = {{"return_code", "SUCCESS"}, {"result_code", "SUCCESS"},
                           {"appid", ZarnGame::Settings::Text("/wechat/app_id")}, {"out_trade_no", tradeNo},
                           {"transaction_id", "4200000000000002"}, {"total_fee", 5800}};
  EXPECT_EQ(Notify(h, notice, PayKey(h))["return_code"], "SUCCESS");
  const ApiReply paid = Query(h, a, tradeNo);
  EXPECT_EQ(paid.Data()["order_status"], "paid");
  EXPECT_EQ(paid.Data()["subscribe_end_day"], "2024-06-05");
  // The same notice once more, as WeChat Pay sends it until it is acknowledged.
  EXPECT_EQ(Notify(h, notice, PayKey(h))["return_code"], "SUCCESS");
  EXPECT_EQ(Query(h, a, tradeNo).Data()["subscribe_end_day"], "2024-06-05");
  // The sandbox is new and has taken one payment, so the count is exactly one. A notice booked
  // twice would show here even if the end day had stayed the same.
  EXPECT_EQ(LedgerOf(h, a, tradeNo).subscriptions, 1u);
}

TEST(SandboxWeChat, QrCodePageNamesAnImageOfTheText) {
  Harness h;
  const RawResponse page = HttpCall(h.port(), "GET", "/api/qrcode/code?text=http%3A%2F%2Fx%2Fs%26fathid%3D7");
  ASSERT_EQ(page.status, 200);
  // The searched text is 9 characters long; the quote adds 1 and the two slashes 2, which makes
  // the 12 used below.
  const size_t at = page.body.find("<img src=");
  ASSERT_NE(at, std::string::npos);
  // The image address begins 12 characters in, after the quote and the protocol's "//".
  const std::string address = page.body.substr(at + 12, page.body.find('"', at + 12) - at - 12);
  const std::string host = h.url().substr(7);
  ASSERT_EQ(address.rfind(host, 0), 0u) << address;
  const RawResponse img = HttpCall(h.port(), "GET", "/" + address.substr(host.size()));
  EXPECT_EQ(img.headers.at("content-type"), "image/png");
  EXPECT_EQ(HttpCall(h.port(), "GET", "/api/qrcode/code").status, 400);
}

}  // namespace
}  // namespace sandbox_test
