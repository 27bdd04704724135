/*
 * Drives the engine by hand on a virtual clock and checks the order in which things happen:
 * component callbacks, deferred destruction, messages from other threads, keys and time. The
 * second half is about pacing, that is, the clock time NextFrameDue gives for the next Step and
 * when arriving work calls the wake handler. No test waits for real time. They advance the clock
 * and step the engine, so expected times can be worked out to the digit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/core/Engine.h"

using namespace platform;

namespace {

// Writes its callbacks into a log owned by the test, so the order across several objects can be
// compared. The log must outlive the component, since teardown writes to it as well.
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

// Registers its handler in Awake, which runs inside AddComponent, so it can receive as soon as it
// has been added. It notes the thread the handler ran on for the test to compare.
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
  // Awake and OnEnable have run before AddComponent returns, without a frame. Start waits for the
  // first frame and, as the next check shows, runs once.
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  engine->RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update",
                                           "a.LateUpdate"}));
  log.clear();
  go->SetActive(false);
  // The frame while inactive leaves no Update in the log. Activating again brings OnEnable but no
  // second Awake or Start, and destroying an active object disables it first.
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
  // One frame only: the hook stays registered, and in a second frame it would pass the destroyed
  // object to Destroy again.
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
  // After the join the message has certainly been sent, so the empty list below shows that
  // delivery waits for a frame and not that the sender was slow.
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
  // A key pressed between frames is not visible until the next frame begins. The hook then adds 1
  // for each frame that sees it, over three frames.
  EXPECT_FALSE(engine->GetKeyDown(Key::Back));
  int seen = 0;
  engine->AddUpdateHook([&] { seen += engine->GetKeyDown(Key::Back); });
  engine->RunFrames(3);
  EXPECT_EQ(seen, 1);
}

TEST_F(EngineTest, TimeScaleScalesFrameTimeButNotRealTime) {
  engine->SetTimeScale(0.5);
  // Sixty frames of 1/60 make one second of real time and, at half speed, 0.5 of scaled time.
  engine->RunFrames(60, 1.0 / 60);
  EXPECT_NEAR(engine->Time(), 0.5, 1e-9);
  EXPECT_NEAR(engine->UnscaledTime(), 1.0, 1e-9);
  EXPECT_NEAR(engine->RealTime(), 1.0, 1e-9);
  EXPECT_EQ(engine->FrameCount(), 60);
}

TEST_F(EngineTest, AStallCountsAsAtMostTheMaximumFrameTime) {
  // The 30 seconds are cut to a frame time of 1/3, so components don't see one huge step.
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
  // Added before the good one, so that in order of creation the exception comes first and the
  // frame has to carry on past it.
  engine->CreateGameObject("bad")->AddComponent<Thrower>();
  engine->CreateGameObject("good")->AddComponent<Recorder>(&log, "g");
  engine->RunFrames(1);
  EXPECT_NE(std::find(log.begin(), log.end(), "g.Update"), log.end());
}

// ---- pacing: when the loop that calls Step should run the next frame

constexpr double kInterval = 0.016, kGap = 0.002;

TEST_F(EngineTest, TheNextFrameComesAtTheIntervalUnlessWorkOrADeadlineComesFirst) {
  struct Case {
    const char* what;
    std::function<void(Engine&)> arrange;  // runs after a frame that began at 1.0
    double due;                            // clock time
  } cases[] = {
      {"nothing waits", [](Engine&) {}, 1.0 + kInterval},
      {"posted work", [](Engine& e) { e.Post([] {}); }, 1.0 + kGap},
      {"a key", [](Engine& e) { e.PressKey(Key::Back); }, 1.0 + kGap},
      {"a completion set between frames",
       [](Engine&) {
         Completion<> done;
         // The completion is passed as a parameter, not captured. A coroutine keeps its parameters
         // in its own frame, whereas the lambda object is gone at the end of this statement.
         Spawn([](Completion<> c) -> Task<> { co_await c; }(done));
         done.Set();
       },
       1.0 + kGap},
      {"a frame-time wait", [](Engine&) { Spawn([]() -> Task<> { co_await WaitSeconds(0.005); }()); }, 1.005},
      {"a frame-time wait at half speed",
       [](Engine& e) {
         // At half speed 0.005 of frame time takes 0.005 / 0.5 = 0.010 on the clock, counted from
         // the frame's start at 1.0.
         e.SetTimeScale(0.5);
         Spawn([]() -> Task<> { co_await WaitSeconds(0.005); }());
       },
       1.010},
      {"a frame-time wait with time stopped",
       [](Engine& e) {
         // With time stopped the wait never comes closer, so it sets no deadline and the plain
         // interval applies.
         e.SetTimeScale(0);
         Spawn([]() -> Task<> { co_await WaitSeconds(0.005); }());
       },
       1.0 + kInterval},
      {"a real-time wait begun later", [](Engine&) { Spawn([]() -> Task<> { co_await WaitRealSeconds(0.004); }()); },
       1.001 + 0.004},
      {"a wait due sooner than the gap", [](Engine&) { Spawn([]() -> Task<> { co_await WaitSeconds(0.0005); }()); },
       1.0 + kGap},
      {"a deadline past the interval", [](Engine&) { Spawn([]() -> Task<> { co_await WaitSeconds(0.5); }()); },
       1.0 + kInterval},
      {"the next frame, a condition",
       [](Engine&) {
         // Neither wait has a clock time that could be worked out, so both are looked at again at
         // the normal interval.
         Spawn([]() -> Task<> { co_await NextFrame(); }());
         Spawn([]() -> Task<> { co_await WaitUntil([] { return false; }); }());
       },
       1.0 + kInterval},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto vc = std::make_shared<VirtualClock>();
    // Assigning alone would build the new engine before the old one is destroyed. The reset makes
    // sure that two are never alive together.
    engine.reset();
    engine = std::make_unique<Engine>(vc);
    vc->Advance(1.0);
    engine->Step();
    // Moves to 1.001, inside the gap after the frame. This separates waits counted from the
    // frame's start, due at 1.005 after 0.005, from real-time waits counted from now, due at 1.001
    // + 0.004.
    vc->Advance(0.001);
    c.arrange(*engine);
    EXPECT_NEAR(engine->NextFrameDue(kInterval, kGap), c.due, 1e-9);
  }
}

TEST_F(EngineTest, WorkArrivingNowAndThenIsTakenQuicklyAndAStreamOfItIsHeldToTheGap) {
  constexpr double kQuick = 0.0005;
  constexpr int kQuickFrames = 4;
  auto vc = std::make_shared<VirtualClock>();
  engine.reset();
  engine = std::make_unique<Engine>(vc);
  // Work arriving just after each frame began, frame after frame, as a stream would.
  auto frameForWork = [&] {
    vc->Advance(0.0001);
    engine->Post([] {});
    const double due = engine->NextFrameDue(kInterval, kGap, kQuick, kQuickFrames);
    // Now minus the 0.0001 advanced above is when the last frame began, so the result is the
    // distance from one frame's start to the next.
    const double after = due - (vc->Now() - 0.0001);
    vc->Advance(due - vc->Now());
    engine->Step();
    return after;
  };
  // Four quick frames take 0.002 and the six after them 0.012. Together that is 0.014, less than
  // one interval of 0.016, so the quick frames are not granted again in between.
  vc->Advance(1.0);
  engine->Step();
  // A reply after a quiet spell: the next step does not wait out the gap.
  for (int k = 0; k < kQuickFrames; ++k) EXPECT_NEAR(frameForWork(), kQuick, 1e-9) << "quick frame " << k;
  // More within the same interval: one frame per gap, as without quick frames.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(frameForWork(), kGap, 1e-9) << "frame " << k << " of the stream";
  // Once the stream has stopped for an interval, the next arrival is quick again.
  vc->Advance(kInterval);
  engine->Step();
  EXPECT_NEAR(frameForWork(), kQuick, 1e-9);
}

TEST_F(EngineTest, AFrameStartedAtItsDeadlineResumesTheWait) {
  bool resumed = false;
  engine->RunFrames(3);
  Spawn([](bool* r) -> Task<> {
    co_await WaitSeconds(0.005);
    *r = true;
  }(&resumed));
  const double due = engine->NextFrameDue(kInterval, kGap);
  // The clock lands exactly on the due time. If rounding left the wait a hair short there, the
  // frame would run for nothing and the wait would need another one.
  clock->Advance(due - clock->Now());
  engine->Step();
  EXPECT_TRUE(resumed);
}

TEST_F(EngineTest, ArrivingWorkWakesTheLoopOnceUntilItAsksAgain) {
  // Atomic because the handler runs on whichever thread brings the work, here the sender.
  std::atomic<int> wakes{0};
  engine->SetWakeHandler([&] { ++wakes; });
  std::thread sender([&] {
    engine->Post([] {});
    engine->SendMessage("nobody", "m", "");
  });
  sender.join();
  EXPECT_EQ(wakes, 1);  // a burst costs one wake-up
  // Asking for the next due time arms the wake-up again. Without this call the key press below
  // would stay silent.
  engine->NextFrameDue(kInterval, kGap);
  engine->PressKey(Key::Back);
  EXPECT_EQ(wakes, 2);
  engine->RunFrames(1);

  struct Case {
    const char* what;
    std::function<void()> act;
    int wakes;
  } cases[] = {
      {"a completion set between frames",
       [] {
         Completion<> done;
         Spawn([](Completion<> c) -> Task<> { co_await c; }(done));
         done.Set();
       },
       1},
      {"a timed wait begun between frames", [] { Spawn([]() -> Task<> { co_await WaitSeconds(1); }()); }, 1},
      {"a wait for the next frame", [] { Spawn([]() -> Task<> { co_await NextFrame(); }()); }, 0},
      {"a completion set inside a frame, which the frame's end looks at",
       [this] {
         // Hook and coroutine hold copies of one completion that share its state. The hook sets it
         // during the frame and is removed afterwards, so that later frames don't set it again.
         Completion<> done;
         Spawn([](Completion<> c) -> Task<> { co_await c; }(done));
         int hook = engine->AddUpdateHook([done]() mutable { done.Set(); });
         engine->RunFrames(1);
         engine->RemoveHook(hook);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Arms the wake-up for each case. Otherwise one case's wake-up would swallow the next one's.
    engine->NextFrameDue(kInterval, kGap);
    const int before = wakes;
    c.act();
    EXPECT_EQ(wakes - before, c.wakes);
  }
  // The handler refers to a local counter, but the engine belongs to the fixture and outlives this
  // function, so the handler has to go first. The total stays at 2 + 1 + 1 = 4.
  engine->SetWakeHandler(nullptr);
  engine->Post([] {});
  EXPECT_EQ(wakes, 4);
}

}  // namespace
