// Authorization: a user id in the verify info needs the header made from that user's
// token; anything else gets an error envelope with a Chinese message and no data.
#include "crypto/MD5Encrypt.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

using ZarnGame::Encryption::MD5Encrypt;

// The bytes are read as unsigned char because a signed char is never >= 0x80. In UTF-8 all bytes
// of a Chinese character are, which makes this a cheap test for a translated message.
bool HasNonAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

TEST(SandboxAuth, RefusesAnythingButTheUsersOwnAuthorization) {
  Harness h;
  const Account a = h.Register("device-auth-a");
  const Account b = h.Register("device-auth-b");
  std::string offByOne = MD5Encrypt::Md5(a.userid, a.token);
  // Swaps one character for a different one whatever it was, so the header keeps its length and
  // form.
  offByOne[5] = offByOne[5] == 'a' ? 'b' : 'a';

  struct Case {
    const char* what;
    Account as;
    // An empty string is not the same as nullopt: it stands for a request without a valid header.
    std::optional<std::string> authorization;  // nullopt: the right one
    int code;
  } cases[] = {
      {"right header", a, std::nullopt, 0},
      {"no header", a, std::string(), 1103},
      {"one character off", a, offByOne, 1103},
      {"another user's token", a, MD5Encrypt::Md5(a.userid, b.token), 1103},
      {"another user's header", a, MD5Encrypt::Md5(b.userid, b.token), 1103},
      {"unknown user", Account{"99999999", a.token}, MD5Encrypt::Md5("99999999", a.token), 1102},
      {"no user id", Account{"", ""}, std::nullopt, 1101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ApiReply r = h.Call("bbc", {{"verifyinfo", {{"UserID", c.as.userid}, {"TokenID", c.as.token}}}}, c.as,
                              c.authorization);
    // Refusals also come with HTTP status 200; the code inside the envelope tells them apart.
    ASSERT_EQ(r.httpStatus, 200);
    // 1101 is a missing user id, 1102 an id nobody has, and 1103 a known user whose header does
    // not fit.
    EXPECT_EQ(r.Code(), c.code);
    if (c.code == 0) {
      EXPECT_EQ(r.Data()["cSubscribeConfig"].size(), 4u);
    } else {
      EXPECT_FALSE(r.json.contains("data"));
      EXPECT_TRUE(HasNonAscii(r.Msg())) << r.Msg();
    }
  }
}

TEST(SandboxAuth, LoginNeedsTheWholeTokenAndRegisteringAgainEndsTheOldSession) {
  Harness h;
  const Account a = h.Register("device-login");
  Account wrongToken = a;
  // As the header still fits, only a comparison of the whole token in the verify info can refuse
  // this login.
  wrongToken.token = a.token.substr(0, 8) + std::string(24, '0');  // same header, other token
  const ApiReply refused = h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(wrongToken)}}, wrongToken);
  EXPECT_EQ(refused.Code(), 1103);

  // The device keeps its user id but gets a new token, so the account held in a is out of date
  // from here on.
  const Account again = h.Register("device-login");
  EXPECT_EQ(again.userid, a.userid);
  EXPECT_NE(again.token, a.token);
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Code(), 1103);
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(again)}}, again).Code(), 0);
}

// The app sends a registration again when its answer did not come in time; the server
// may handle the first one later still. The same request (device and request time) within
// two minutes gets the same account and session, so the session the app holds stays good.
TEST(SandboxAuth, ARepeatedRegistrationWithinTheWindowGetsTheSameAccountAndToken) {
  Harness h;
  auto registerAt = [&h](const std::string& time) {
    const ApiReply r = h.Call("DGG", {{"device_id", "device-repeat"}, {"client_os", "1"}, {"time", time}});
    EXPECT_EQ(r.Code(), 0) << r.Msg();
    return Account{r.Data().value("userid", std::string()), r.Data().value("tokenid", std::string())};
  };
  const Account first = registerAt("1700000000");
  h.Advance(std::chrono::seconds(35));
  const Account repeat = registerAt("1700000000");
  EXPECT_EQ(repeat.userid, first.userid);
  EXPECT_EQ(repeat.token, first.token);
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(first)}}, first).Code(), 0) << "the session holds";

  struct Case {
    const char* what;
    std::chrono::seconds after;
    const char* time;
  } cases[] = {{"a registration of another time", std::chrono::seconds(1), "1700000036"},
               {"the same request after the window", std::chrono::seconds(121), "1700000000"}};
  Account current = first;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.Advance(c.after);
    const Account again = registerAt(c.time);
    EXPECT_EQ(again.userid, first.userid) << "the device's own account";
    EXPECT_NE(again.token, current.token) << "a new session";
    current = again;
  }
}

TEST(SandboxAuth, ConfigurationNeedsNoUserBeforeRegistration) {
  Harness h;
  // No account is passed and both ids are empty. The bbc path answers such a request with 1101,
  // while vxd has to work before there is a user.
  const ApiReply r = h.Call("vxd", {{"verifyinfo", {{"UserID", ""}, {"TokenID", ""}, {"channel", "c"}}},
                                    {"time", "1"}, {"app_version", "1.0.3"}});
  ASSERT_EQ(r.Code(), 0) << r.Msg();
  EXPECT_EQ(r.Data()["cVideoCD"], 30);
}

}  // namespace
}  // namespace sandbox_test
