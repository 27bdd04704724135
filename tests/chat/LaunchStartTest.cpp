// Sign-in at start: register or sign in again, take over the answer, load the histories
// before any chat screen, and open the first screens once the loading view is done.
#include <gmock/gmock.h>

#include "ChatFixture.h"
#include "account/ClientStoredServerData.h"
#include "signin/LaunchStart.h"
#include "account/WXLoginInfoBD.h"
#include "app/DataManager.h"
#include "app/GameInit.h"
#include "app/Global.h"
#include "chat/CheckChatMgr.h"
#include "chat/QuestionAllData.h"
#include "net/UserData.h"
#include "popups/RetryView.h"
#include "tests/support/BusListen.h"

namespace chat_test {
namespace {

using ::testing::ElementsAre;
using ZarnGame::Data::ClientStoredServerData;

// Both are compared as parts of the request address, so the counts and rewrites below work
// whatever host the sandbox runs on.
constexpr const char* kRegister = "v1/DGG";
constexpr const char* kLogin = "v1/DSA";

// Each test starts the sandbox, prepares stored values or a rewrite of the answers, and only then
// calls Launch(), because the sign-in begins there. Restart() stands for closing and reopening the
// app within one test.
class SignInAtStart : public ChatFixture {
 protected:
  // Init() is called by hand once the component is attached. The object is remembered so that
  // Restart() can destroy it.
  LaunchStart* Launch() {
    auto* object = engine->CreateGameObject("LaunchStart");
    auto* launch = object->AddComponent<LaunchStart>();
    launch->Init();
    objects.push_back(object);
    return launch;
  }
  // A new run: the sign-in component of the last one is gone.
  void Restart() {
    // The list is emptied after the loop, so a second Restart() does not destroy the same objects
    // again.
    for (auto* o : objects) engine->Destroy(o);
    objects.clear();
    // RunToUser() waits for this pointer to become non-null. If the record of the last run stayed,
    // the wait would end at once and the checks would read the old user. Stored ids, the loading
    // flag, the recorded requests and `views` are left as they are.
    GlobalRecords::userData.sUserData.reset();
    LaunchStart::ResetStart();
    RunFor(0.1);
  }
  std::vector<platform::GameObject*> objects;
  // False means that no user record appeared within the default limit of RunUntil, so callers
  // assert on it before they dereference the record.
  bool RunToUser() {
    return RunUntil([] { return GlobalRecords::userData.sUserData != nullptr; });
  }
};

TEST_F(SignInAtStart, FirstStartRegistersThenOpensGuideAndShellWhenLoadingIsDone) {
  // The 5 and the 3 are set on the server side and come back through the answer: as
  // Subscribe_Daily_Num and as rewardRedCount.
  StartSandbox({{"allowance", {{"free_questions", 5}, {"reward_videos", 3}}}});
  // The saved history is in place before the launch, so finding one question later shows that it
  // was read from storage during this start.
  ZarnGame::DataManager::Inst()->SaveStringValue("CHAT_DATA_KEY", R"([{"question":"旧问","answer":"旧答"}])");
  Launch();
  ASSERT_TRUE(RunToUser());

  const auto requests = client->SentTo(kRegister);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Header("authorization"), nullptr);
  EXPECT_FALSE(BodyOf(requests[0]).contains("verifyinfo"));
  EXPECT_EQ(client->CountTo(kLogin), 0u);

  const auto& user = *GlobalRecords::userData.sUserData;
  EXPECT_FALSE(user.userid.empty());
  EXPECT_EQ(ClientStoredServerData::UserID(), user.userid);
  EXPECT_EQ(ClientStoredServerData::TokenID(), user.tokenid);
  EXPECT_EQ(WXLoginInfoBD::NickName(), user.nickname);
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 5);
  EXPECT_EQ(Global::rewardRedCount, 3);

  // One second passes while the loading view is still unfinished. The history has to be there by
  // then, and `views` has to be empty.
  RunFor(1);
  ASSERT_EQ(QuestionAllData::Inst()->GetChatQuestion().size(), 1u) << "histories load right after sign-in";
  EXPECT_EQ(QuestionAllData::Inst()->GetChatQuestion()[0]->answer, "旧答");
  EXPECT_TRUE(views.empty()) << "no screen before the loading view is done";

  GameInit::SetLoadingSuccess(true);
  RunFor(0.1);
  // ElementsAre checks order as well as content: the guide is requested first and the shell
  // second. The guide appears because GUIDE_KEY_OVER was not set.
  EXPECT_THAT(views, ElementsAre("UI/TOP_UI/GuideView", "UI/BASE_UI/BaseView"));
}

TEST_F(SignInAtStart, ALaterStartSignsInWithTheStoredIdsAndOpensOnlyTheShellAfterTheGuide) {
  StartSandbox();
  Launch();
  ASSERT_TRUE(RunToUser());
  const std::string userId = ClientStoredServerData::UserID();
  // The ids stored by the first run survive this, and they are what turns the second start into a
  // sign-in instead of a registration.
  Restart();
  ZarnGame::DataManager::Inst()->SaveIntValue("GUIDE_KEY_OVER", 1);
  // With loading already reported as done before the launch, the screens need no further signal
  // and open shortly after the user record arrives.
  GameInit::SetLoadingSuccess(true);

  Launch();
  ASSERT_TRUE(RunToUser());
  const auto logins = client->SentTo(kLogin);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_NE(logins[0].Header("authorization"), nullptr);
  auto body = BodyOf(logins[0]);
  // key() on the first element throws for anything but an object, so the type is asserted first.
  ASSERT_TRUE(body.is_object());
  EXPECT_EQ(body.begin().key(), "verifyinfo") << "the body starts with the stored ids";
  EXPECT_EQ(GlobalRecords::userData.sUserData->userid, userId);
  RunFor(0.1);
  EXPECT_THAT(views, ElementsAre("UI/BASE_UI/BaseView"));
}

TEST_F(SignInAtStart, AStoredUserIdWithoutTokenRegistersAnew) {
  StartSandbox();
  // Only half of the identity is stored. The start must treat it like none: no sign-in is tried,
  // and the id is replaced by the one the registration returns.
  ClientStoredServerData::SetUserID("12345");
  Launch();
  ASSERT_TRUE(RunToUser());
  EXPECT_EQ(client->CountTo(kRegister), 1u);
  EXPECT_EQ(client->SentTo(kRegister)[0].Header("authorization"), nullptr);
  EXPECT_EQ(client->CountTo(kLogin), 0u);
  EXPECT_NE(ClientStoredServerData::UserID(), "12345");
}

TEST_F(SignInAtStart, AnAnswerWithoutTheDailyNumberKeepsTheAllowance) {
  StartSandbox();
  CheckChatMgr::Subscribe_Daily_Num = 17;
  CheckChatMgr::user_type = 2;
  // The rewrite removes both fields from the registration's answer before the app reads it. A
  // missing field must leave the current value alone, not set it to zero, so 17 and 2 remain.
  client->rewrite = EditData(kRegister, [](nlohmann::ordered_json& data) {
    data.erase("subscribe_daily_num");
    data.erase("user_type");
  });
  Launch();
  ASSERT_TRUE(RunToUser());
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 17);
  EXPECT_EQ(CheckChatMgr::user_type, 2);
  EXPECT_FALSE(ClientStoredServerData::UserID().empty());
}

TEST_F(SignInAtStart, AnAnswerWithoutIdsBecomesTheUserButStoresNoIds) {
  StartSandbox();
  Launch();
  ASSERT_TRUE(RunToUser());
  const std::string id = ClientStoredServerData::UserID(), token = ClientStoredServerData::TokenID();
  Restart();
  CheckChatMgr::Subscribe_Daily_Num = 42;
  // The answer loses its token but gains a new nickname. The nickname shows that nothing is stored
  // piecemeal: without a full pair of ids, the stored ids, the name and the daily number all stay
  // as they were.
  client->rewrite = EditData(kLogin, [](nlohmann::ordered_json& data) {
    data.erase("tokenid");
    data["nickname"] = "新名字";
  });
  GameInit::SetLoadingSuccess(true);
  Launch();
  ASSERT_TRUE(RunToUser());
  EXPECT_TRUE(GlobalRecords::userData.sUserData->tokenid.empty()) << "the record is taken as it came";
  EXPECT_EQ(ClientStoredServerData::UserID(), id);
  EXPECT_EQ(ClientStoredServerData::TokenID(), token);
  EXPECT_NE(WXLoginInfoBD::NickName(), "新名字");
  EXPECT_EQ(CheckChatMgr::Subscribe_Daily_Num, 42);
  RunFor(0.1);
  EXPECT_THAT(views, ElementsAre("UI/TOP_UI/GuideView", "UI/BASE_UI/BaseView")) << "the screens still open";
}

TEST_F(SignInAtStart, ARefusedOrUnsignableSignInForgetsTheStoredIdsAndRegistersAnewOnce) {
  StartSandbox();
  GameInit::SetLoadingSuccess(true);
  ZarnGame::DataManager::Inst()->SaveIntValue("GUIDE_KEY_OVER", 1);
  // Both cases end in one registration but differ in the sign-ins sent. The unknown identity is
  // sent once and refused; "abc" never reaches the server.
  struct Case {
    const char* what;
    const char* token;
    size_t logins;  // a token too short to sign with is never sent
  } cases[] = {{"an identity the server does not know", "nobody-token-123", 1}, {"a token too short to sign", "abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    views.clear();
    // The client keeps its record of requests across rounds, so only differences count. In the
    // second round the sign-in count stays at 1, a difference of 0, while the registrations go
    // from 1 to 2.
    const size_t loginsBefore = client->CountTo(kLogin), registersBefore = client->CountTo(kRegister);
    ClientStoredServerData::SetUserID("nobody");
    ClientStoredServerData::SetTokenID(c.token);
    Launch();
    ASSERT_TRUE(RunToUser());
    EXPECT_EQ(client->CountTo(kLogin) - loginsBefore, c.logins);
    EXPECT_EQ(client->CountTo(kRegister) - registersBefore, 1u);
    EXPECT_NE(ClientStoredServerData::UserID(), "nobody");
    EXPECT_FALSE(ClientStoredServerData::UserID().empty());
    EXPECT_EQ(ClientStoredServerData::UserID(), GlobalRecords::userData.sUserData->userid);
    RunFor(0.1);
    EXPECT_THAT(views, ElementsAre("UI/BASE_UI/BaseView"));
  }
}

// The registration's answer comes after the transfer time-out (35 seconds): that attempt
// is given up and the registration sent again, which is answered at once. The late
// answer of the first attempt is dropped: it never replaces what the second one stored.
TEST_F(SignInAtStart, AnAnswerToARegistrationGivenUpAtItsTimeOutIsDropped) {
  StartSandbox();
  GameInit::SetLoadingSuccess(true);
  // `answers` counts the registration answers and marks only the first with the late token. `held`
  // counts the registration requests and delays only the first.
  int answers = 0, held = 0;
  client->rewrite = EditData(kRegister, [&](nlohmann::ordered_json& d) {
    if (++answers == 1) d["tokenid"] = "late-token-00000001";
  });
  // The returned time is when the answer may arrive; nullopt lets it through at once. The address
  // is tested first, so other requests do not raise `held`.
  client->hold = [&](const platform::net::HttpRequest& r) -> std::optional<double> {
    if (r.url.find(kRegister) == std::string::npos || ++held > 1) return std::nullopt;
    return Now() + 35;
  };
  Launch();
  // The second attempt leaves after about 31 seconds, so the limit of 40 covers it.
  ASSERT_TRUE(RunUntil([] { return GlobalRecords::userData.sUserData != nullptr; }, 40));
  std::vector<double> sends;
  for (const auto& sent : client->sent)
    if (sent.request.url.find(kRegister) != std::string::npos) sends.push_back(sent.at);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_NEAR(sends[1] - sends[0], 31, 0.2) << "the 30-second time-out, then the first wait";
  EXPECT_EQ(client->SentTo(kRegister)[1].body, client->SentTo(kRegister)[0].body) << "the same request again";

  // The second attempt went out at about 31 seconds and the first answer is due at 35, so six more
  // seconds reach past it. HeldCount() being 0 proves that it arrived; otherwise the token check
  // would pass without testing anything.
  RunFor(6);
  EXPECT_EQ(client->HeldCount(), 0u) << "the late answer has come";
  const auto& user = *GlobalRecords::userData.sUserData;
  EXPECT_EQ(ClientStoredServerData::TokenID(), user.tokenid);
  EXPECT_NE(ClientStoredServerData::TokenID(), "late-token-00000001");
  EXPECT_THAT(views, ElementsAre("UI/TOP_UI/GuideView", "UI/BASE_UI/BaseView")) << "signed in once";
}

// Unlike the start with stored ids, where an answer without ids is accepted, a first start has
// nothing to fall back on, so the same gap ends in the retry view. The title tells a failed
// transfer from an answer that cannot be used.
TEST_F(SignInAtStart, ASignInThatCannotCompleteOffersRetryWhichSignsIn) {
  StartSandbox();
  GameInit::SetLoadingSuccess(true);
  ZarnGame::DataManager::Inst()->SaveIntValue("GUIDE_KEY_OVER", 1);
  ZarnGame::RetryViewData shown;
  ZarnTest::Listen<ZarnGame::ViewRequested>([&](const ZarnGame::ViewRequested& view) {
    if (view.path != LaunchStart::kRetryViewPath) return;
    // The pointer form of any_cast gives null when the view carries another type, and then `shown`
    // is emptied, which makes the wait for `retry` fail instead of throwing.
    const auto* data = std::any_cast<ZarnGame::RetryViewData>(&view.data);
    shown = data ? *data : ZarnGame::RetryViewData{};
  });
  struct Case {
    const char* what;
    TestClient::Rewrite rewrite;
    const char* title;
  } cases[] = {
      {"the server cannot be reached",
       [](const platform::net::HttpRequest&, platform::net::HttpResponse& r) { FailTransfer(r); },
       LaunchStart::kNetworkFailTitle},
      {"ids of the wrong type", EditData(kRegister, [](nlohmann::ordered_json& d) { d["userid"] = {1, 2}; }),
       LaunchStart::kServerFailTitle},
      {"no ids on a first start", EditData(kRegister, [](nlohmann::ordered_json& d) { d.erase("userid"); }),
       LaunchStart::kServerFailTitle},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    // The retry at the end of the previous round stored valid ids. Left in place, they would lead
    // to a sign-in, and the rewrites aimed at the registration would never apply.
    ClientStoredServerData::SetUserID("");
    ClientStoredServerData::SetTokenID("");
    views.clear();
    // The wait below ends as soon as a retry callback is present, so the callback of the round
    // before has to go.
    shown = {};
    client->rewrite = c.rewrite;
    Launch();
    ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(shown.retry); }, 120));
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(GlobalRecords::userData.sUserData, nullptr);
    EXPECT_TRUE(ClientStoredServerData::UserID().empty()) << "nothing wrong is stored";
    EXPECT_THAT(views, ElementsAre(LaunchStart::kRetryViewPath)) << "no screen opens behind it";

    // The fault is lifted before the callback runs, so the retry meets an unaltered server and
    // completes on the same component, without a new Launch().
    client->rewrite = nullptr;
    shown.retry();
    ASSERT_TRUE(RunToUser());
    EXPECT_FALSE(ClientStoredServerData::UserID().empty());
    RunFor(0.1);
    // `views` was not cleared after the failure, so the retry view is still listed before the
    // shell.
    EXPECT_THAT(views, ElementsAre(LaunchStart::kRetryViewPath, "UI/BASE_UI/BaseView"));
  }
}

}  // namespace
}  // namespace chat_test
