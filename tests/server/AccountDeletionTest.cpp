// Account deletion: the user and its device link are gone, the old session is refused
// everywhere, and the same device registers as a new user.
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

nlohmann::json Body(const Account& a) { return {{"verifyinfo", Harness::VerifyInfo(a)}}; }

TEST(SandboxAccountDeletion, DeletesTheUserAndItsDeviceAndASecondDeletionIsRefused) {
  Harness h;
  const Account a = h.Register("device-del");
  const Account other = h.Register("device-other");
  h.InServer([&](sandbox::SandboxCore& core) { ASSERT_EQ(core.store().CountDevices(a.userid), 1); });

  const ApiReply deleted = h.Call("udl", Body(a), a);
  ASSERT_EQ(deleted.httpStatus, 200);
  EXPECT_EQ(deleted.Code(), 0) << deleted.Msg();

  h.InServer([&](sandbox::SandboxCore& core) {
    EXPECT_FALSE(core.store().FindUser(a.userid).has_value());
    EXPECT_FALSE(core.store().FindUserByDevice("device-del").has_value());
    EXPECT_EQ(core.store().CountDevices(a.userid), 0);
    EXPECT_TRUE(core.store().FindUser(other.userid).has_value());  // nobody else's account
    EXPECT_EQ(core.store().CountDevices(other.userid), 1);
  });
  // The deleted session opens nothing any more.
  for (const char* path : {"udl", "DSA", "bbc"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(h.Call(path, Body(a), a).Code(), 1102);
  }
  // The same device registers as somebody new.
  const Account again = h.Register("device-del");
  EXPECT_NE(again.userid, a.userid);
  EXPECT_EQ(h.Call("DSA", Body(again), again).Code(), 0);
}

TEST(SandboxAccountDeletion, NeedsTheWholeTokenOfTheUser) {
  Harness h;
  const Account a = h.Register("device-del-token");
  struct Case {
    const char* what;
    nlohmann::json body;
    int code;
  } cases[] = {
      // The header signs only the token's first 8 characters; the body must carry all of it.
      {"another token with the same start",
       {{"verifyinfo", {{"UserID", a.userid}, {"TokenID", a.token.substr(0, 8) + std::string(24, '0')}}}},
       1103},
      {"no token", {{"verifyinfo", {{"UserID", a.userid}}}}, 1103},
      {"no user id", {{"verifyinfo", {{"TokenID", a.token}}}}, 1101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(h.Call("udl", c.body, a).Code(), c.code);
  }
  h.InServer([&](sandbox::SandboxCore& core) {
    EXPECT_TRUE(core.store().FindUser(a.userid).has_value());
    EXPECT_EQ(core.store().CountDevices(a.userid), 1);
  });
}

}  // namespace
}  // namespace sandbox_test
