#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/core/Engine.h"

using namespace platform;

namespace {

struct Recorder : Component {
  std::vector<std::string>* log;
  std::string tag;
  Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
  void Awake() override { log->push_back(tag + ".Awake"); }
  void OnEnable() override { log->push_back(tag + ".OnEnable"); }
  void Start() override { log->push_back(tag + ".Start"); }
  void Update() override { log->push_back(tag + ".Update"); }
  void LateUpdate() override { log->push_back(tag + ".LateUpdate"); }
  void OnDisable() override { log->push_back(tag + ".OnDisable"); }
  void OnDestroy() override { log->push_back(tag + ".OnDestroy"); }
};

struct Receiver : Component {
  std::vector<std::string> got;
  std::thread::id thread;
  void Awake() override {
    OnMessage("onOAIDRecv", [this](const std::string& arg) {
      got.push_back(arg);
      thread = std::this_thread::get_id();
    });
  }
};

class EngineTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;  // outlives the engine, whose teardown still records
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(clock);
};

TEST_F(EngineTest, ComponentLifeRunsInEngineOrder) {
  GameObject* go = engine->CreateGameObject("A");
  go->AddComponent<Recorder>(&log, "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  engine->RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update",
                                           "a.LateUpdate"}));
  log.clear();
  go->SetActive(false);
  engine->RunFrames(1);
  go->SetActive(true);
  engine->Destroy(go);
  EXPECT_EQ(log, (std::vector<std::string>{"a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
  EXPECT_EQ(engine->Find("A"), nullptr);
}

TEST_F(EngineTest, DestroyDuringFrameIsDeferredToItsEnd) {
  GameObject* victim = engine->CreateGameObject("victim");
  victim->AddComponent<Recorder>(&log, "v");
  auto handle = victim->SelfHandle();
  engine->AddUpdateHook([&] {
    engine->Destroy(victim);
    EXPECT_EQ(engine->Find("victim"), nullptr);  // gone for lookups at once
    EXPECT_TRUE(handle);                         // but torn down only at the end of the frame
  });
  engine->RunFrames(1);
  EXPECT_FALSE(handle);
  EXPECT_EQ(log.back(), "v.OnDestroy");
}

TEST_F(EngineTest, SceneChangeKeepsOnlySurvivors) {
  GameObject* keep = engine->CreateGameObject("keep");
  engine->DontDestroyOnLoad(keep);
  engine->CreateGameObject("scene");
  engine->LoadScene();
  EXPECT_NE(engine->Find("keep"), nullptr);
  EXPECT_EQ(engine->Find("scene"), nullptr);
  EXPECT_EQ(engine->ObjectCount(), 1u);
}

TEST_F(EngineTest, MessagesFromAnotherThreadArriveOnTheMainThreadAtAFrame) {
  auto* receiver = engine->CreateGameObject("ReceivingAndroidMessagesObj")->AddComponent<Receiver>();
  std::thread sender([&] { engine->SendMessage("ReceivingAndroidMessagesObj", "onOAIDRecv", "oaid-1"); });
  sender.join();
  EXPECT_TRUE(receiver->got.empty());  // not before a frame boundary
  engine->RunFrames(1);
  EXPECT_EQ(receiver->got, std::vector<std::string>{"oaid-1"});
  EXPECT_EQ(receiver->thread, std::this_thread::get_id());
  // Unknown objects and methods are reported, not fatal.
  engine->SendMessage("nobody", "onOAIDRecv", "x");
  engine->SendMessage("ReceivingAndroidMessagesObj", "unknown", "x");
  engine->RunFrames(1);
  EXPECT_EQ(receiver->got.size(), 1u);
}

TEST_F(EngineTest, BackKeyIsSeenByExactlyOneFrame) {
  engine->PressKey(Key::Back);
  EXPECT_FALSE(engine->GetKeyDown(Key::Back));
  int seen = 0;
  engine->AddUpdateHook([&] { seen += engine->GetKeyDown(Key::Back); });
  engine->RunFrames(3);
  EXPECT_EQ(seen, 1);
}

TEST_F(EngineTest, TimeScaleScalesFrameTimeButNotRealTime) {
  engine->SetTimeScale(0.5);
  engine->RunFrames(60, 1.0 / 60);
  EXPECT_NEAR(engine->Time(), 0.5, 1e-9);
  EXPECT_NEAR(engine->UnscaledTime(), 1.0, 1e-9);
  EXPECT_NEAR(engine->RealTime(), 1.0, 1e-9);
  EXPECT_EQ(engine->FrameCount(), 60);
}

TEST_F(EngineTest, AStallCountsAsAtMostTheMaximumFrameTime) {
  clock->Advance(30);
  engine->Step();
  EXPECT_NEAR(engine->DeltaTime(), 1.0 / 3, 1e-9);
}

TEST_F(EngineTest, QuitAndBackgroundAreRecordedNotExecuted) {
  EXPECT_FALSE(engine->QuitRequested());
  engine->SetRunInBackground(true);
  engine->Quit();
  EXPECT_TRUE(engine->QuitRequested());
  EXPECT_TRUE(engine->RunInBackground());
}

TEST_F(EngineTest, AThrowingComponentDoesNotStopTheFrame) {
  struct Thrower : Component {
    void Update() override { throw std::runtime_error("boom"); }
  };
  engine->CreateGameObject("bad")->AddComponent<Thrower>();
  engine->CreateGameObject("good")->AddComponent<Recorder>(&log, "g");
  engine->RunFrames(1);
  EXPECT_NE(std::find(log.begin(), log.end(), "g.Update"), log.end());
}

}  // namespace
