/*
 * Drives the game manager through engine frames and watches what comes out: tips, a quit request,
 * bus events and callbacks. The back key has an order of takers: hooks above the app, then a
 * screen's own action, then the quit question if someone listens, and last the tip with its
 * two-second window. Times are absolute on the virtual clock, so presses in a test must be given
 * in rising order.
 */
#include "AppFixture.h"
#include "app/GameManager.h"

using namespace ZarnGame;

namespace {

class GameManagerTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    GameManager::Inst();
    engine->RunFrames(1);  // started: the back-key loop runs
  }
  void PressBackAt(double seconds) {
    // The small slack accepts a frame time that rounding leaves just short of the target; 60
    // bounds the wait.
    engine->RunUntil([&] { return engine->Time() >= seconds - 1e-9; }, 60);
    engine->PressKey(platform::Key::Back);
    engine->RunFrames(1);
  }
};

TEST_F(GameManagerTest, BackOnceTipsAgainWithinTwoSecondsQuits) {
  PressBackAt(5.0);
  EXPECT_EQ(tips, std::vector<std::string>{"再点一次退出"});
  EXPECT_EQ(tipSeconds.back(), 2.5f);
  EXPECT_FALSE(engine->QuitRequested());
  // 1.5 seconds after the tip, inside the window.
  PressBackAt(6.5);
  EXPECT_TRUE(engine->QuitRequested());
  EXPECT_EQ(tips.size(), 1u);
}

TEST_F(GameManagerTest, BackAgainAfterMoreThanTwoSecondsTipsAgainAndOpensANewWindow) {
  PressBackAt(5.0);
  // 2.2 seconds after the first press, so this one tips and restarts the window; the press at 8.0
  // is 0.8 seconds after it and quits.
  PressBackAt(7.2);
  EXPECT_EQ(tips.size(), 2u);
  EXPECT_FALSE(engine->QuitRequested());
  PressBackAt(8.0);
  EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(GameManagerTest, TheFirstPressOfTheRunAlwaysTips) {
  PressBackAt(0.5);  // earlier than the window after the field's start value
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_FALSE(engine->QuitRequested());
}

TEST_F(GameManagerTest, AScreensBackActionAlwaysWinsAndNeverQuits) {
  int closes = 0;
  Global::SetEndPath([&] { ++closes; });
  // Gaps of 0.2 seconds would quit if these presses counted towards the window.
  for (double t : {1.0, 1.2, 1.4, 5.0}) PressBackAt(t);
  EXPECT_EQ(closes, 4);
  EXPECT_TRUE(tips.empty());
  EXPECT_FALSE(engine->QuitRequested());
}

TEST_F(GameManagerTest, WhereTheQuitQuestionIsHeardBackAsksItInsteadOfQuitting) {
  int asked = 0;
  ZarnTest::Listen<QuitConfirmRequested>([&](const QuitConfirmRequested&) { ++asked; });
  for (double t : {5.0, 5.5}) PressBackAt(t);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(tips.empty());
  EXPECT_FALSE(engine->QuitRequested());
}

// What draws above the app (the native sheets and players) takes the key before the app.
TEST_F(GameManagerTest, ABackKeyTakenAboveTheAppNeverReachesIt) {
  int taken = 0;
  bool take = true;
  int id = engine->AddBackTaker([&] {
    ++taken;
    return take;
  });
  for (double t : {5.0, 5.5}) PressBackAt(t);
  EXPECT_EQ(taken, 2);
  EXPECT_TRUE(tips.empty());
  take = false;
  // Only half a second after a taken press, yet it tips: taken presses open no window.
  PressBackAt(6.0);
  EXPECT_EQ(tips.size(), 1u);  // a taker that lets it pass
  engine->RemoveHook(id);
  // With the hook gone the count stays at 3, and the window opened at 6.0 is still open.
  PressBackAt(6.5);
  EXPECT_EQ(taken, 3);
  EXPECT_TRUE(engine->QuitRequested());
}

TEST_F(GameManagerTest, OnlineTimeLoopFirstCallsAfterItsIntervalNotAtOnce) {
  std::vector<double> sentAt;
  ZarnTest::Listen<OnlineTimeRefreshDue>([&](const OnlineTimeRefreshDue&) { sentAt.push_back(engine->Time()); });
  double start = engine->Time();
  GameManager::Inst()->GameStart(0, 10);
  EXPECT_TRUE(sentAt.empty());
  // An interval of 10 seconds fits three times into 31, at 10, 20 and 30.
  engine->RunFor(31);
  ASSERT_EQ(sentAt.size(), 3u);
  EXPECT_NEAR(sentAt[0] - start, 10, 0.02);
  EXPECT_NEAR(sentAt[2] - start, 30, 0.05);
}

TEST_F(GameManagerTest, UserDataRefreshReachesRegisteredCallbacksUntilDisabled) {
  int got = 0;
  auto cb = Delegate<>::Make([&] { ++got; });
  GameManager::Inst()->RegisterRefreshUserDataFun(cb);
  GameManager::Inst()->RegisterRefreshUserDataFun(cb);  // once only
  EXPECT_TRUE(Message::MessageManager::Inst()->Publish(UserDataRefreshRequested{}));
  EXPECT_EQ(got, 1);
  GameManager::Inst()->SetEnabled(false);
  Message::MessageManager::Inst()->Publish(UserDataRefreshRequested{});
  EXPECT_EQ(got, 1);
}

}  // namespace
