/*
 * Runs coroutine tasks on an Engine that steps a virtual clock, and checks when they start,
 * resume, finish and fail. A task runs its body at once up to its first wait; after that only the
 * frames stepped by RunFrames, RunFor or RunUntil carry it on. A test therefore starts a task,
 * steps frames and then looks at what the task wrote through pointers to the test's locals. Errors
 * that the engine logs are collected in one global list, which is emptied before each test.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/Diagnostics.h"
#include "platform/core/Engine.h"

using namespace platform;

namespace {

std::vector<std::string> g_errors;
// Keeps errors only, so the tests that expect an empty list are not upset by messages of other
// levels.
void CaptureSink(LogLevel level, std::string_view message) {
  if (level == LogLevel::Error) g_errors.emplace_back(message);
}

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_errors.clear();
    SetLogSink(&CaptureSink);
  }
  void TearDown() override {
    // The engine goes while the sink is still set, so an error logged during its shutdown is still
    // captured. A test that has already reset the engine makes this a no-op.
    engine.reset();
    SetLogSink(nullptr);
  }
  // Declared before the engine because members are initialised in this order and the engine is
  // built from the clock.
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(clock);
  static constexpr double kDt = 1.0 / 60;
};

Task<> RecordFrames(std::vector<int64_t>* frames, bool* insideFrame) {
  co_await NextFrame();
  frames->push_back(Engine::Inst().FrameCount());
  *insideFrame = Engine::Inst().InFrame();
  co_await NextFrame();
  frames->push_back(Engine::Inst().FrameCount());
}

TEST_F(TaskTest, StartsAtOnceAndResumesInsideLaterFrames) {
  std::vector<int64_t> frames;
  bool inside = false;
  Spawn(RecordFrames(&frames, &inside));
  // Still empty: the body has run only as far as its first wait. Of the three frames below, the
  // first two resume it and the third finds nothing left to do.
  EXPECT_TRUE(frames.empty());
  engine->RunFrames(3);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
  EXPECT_TRUE(inside);
}

Task<double> WaitFrameTime(double seconds) {
  co_await WaitSeconds(seconds);
  co_return Engine::Inst().Time();
}

TEST_F(TaskTest, SixtyOneSecondsOfFramesTakeMilliseconds) {
  auto started = std::chrono::steady_clock::now();
  // Calling the coroutine already starts it, so no Spawn is needed; the Task is kept to read its
  // result. 60.9 s is just short of the wait, and 0.2 s more passes 61.
  Task<double> t = WaitFrameTime(61);
  engine->RunFor(60.9, kDt);
  EXPECT_FALSE(t.IsDone());
  engine->RunFor(0.2, kDt);
  ASSERT_TRUE(t.IsDone());
  EXPECT_NEAR(t.Result(), 61.0, kDt + 1e-6);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

Task<> WaitReal(double seconds, double* at) {
  co_await WaitRealSeconds(seconds);
  *at = Engine::Inst().RealTime();
}

TEST_F(TaskTest, RealTimeWaitIgnoresTheTimeScaleAndFrameTimeWaitFollowsIt) {
  struct Case {
    double scale;
  } cases[] = {{0.1}, {1.0}, {10.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    engine->SetTimeScale(c.scale);
    // One engine serves all three scales, so both clocks are already past zero in the later rounds
    // and the waits are measured from here.
    double realStart = engine->RealTime(), frameStart = engine->Time();
    double realAt = -1, frameAt = -1;
    Spawn(WaitReal(0.5, &realAt));
    // The coroutine takes its pointer as a parameter, which is copied into its frame. A captured
    // one would be lost with the temporary lambda at the end of this statement.
    auto frameTask = [](double* at) -> Task<> {
      co_await WaitSeconds(0.5);
      *at = Engine::Inst().Time();
    }(&frameAt);
    engine->RunUntil([&] { return realAt >= 0 && frameAt >= 0; }, 10, kDt);
    EXPECT_NEAR(realAt - realStart, 0.5, kDt + 1e-6);
    // A wait ends on a whole frame, and a frame moves this time by scale times kDt: at scale 10
    // that is about 0.17 s, so the tolerance grows with the scale.
    EXPECT_NEAR(frameAt - frameStart, 0.5, c.scale * kDt + 1e-6);
  }
}

TEST_F(TaskTest, ANonPositiveWaitCompletesAtOnce) {
  double at = -1;
  Spawn(WaitReal(-1, &at));
  // No frame has run: the wait did not suspend, and the new engine's time is 0 instead of the
  // initial -1.
  EXPECT_EQ(at, 0);
}

TEST_F(TaskTest, WaitUntilTestsOncePerFrame) {
  int tests = 0;
  bool flag = false, done = false;
  auto t = [](int* tests, bool* flag, bool* done) -> Task<> {
    co_await WaitUntil([=] {
      ++*tests;
      return *flag;
    });
    *done = true;
  }(&tests, &flag, &done);
  EXPECT_EQ(tests, 1);  // tested once when the wait begins
  engine->RunFrames(5);
  EXPECT_EQ(tests, 6);
  flag = true;
  engine->RunFrames(1);
  EXPECT_TRUE(done);
  EXPECT_EQ(tests, 7);
}

Task<int> Child(int v) {
  co_await NextFrame();
  co_return v * 2;
}

Task<int> Parent() {
  int a = co_await Child(2);
  int b = co_await Child(a);
  co_return a + b;
}

TEST_F(TaskTest, AwaitingAnotherTaskGivesItsResult) {
  Task<int> t = Parent();
  engine->RunFrames(3);
  ASSERT_TRUE(t.IsDone());
  // Child(2) gives 4, Child(4) gives 8, and their sum is 12.
  EXPECT_EQ(t.Result(), 12);
}

Task<> FailLater() {
  co_await NextFrame();
  throw std::runtime_error("lost connection");
}

TEST_F(TaskTest, AFailureOfAnUnawaitedTaskIsLogged) {
  Spawn(FailLater());
  engine->RunFrames(2);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("lost connection"), std::string::npos);
}

TEST_F(TaskTest, AFailureIsRethrownToTheAwaiterAndNotLoggedTwice) {
  bool caught = false;
  Spawn([](bool* caught) -> Task<> {
    try {
      co_await FailLater();
    } catch (const std::runtime_error&) {
      *caught = true;
    }
  }(&caught));
  engine->RunFrames(2);
  EXPECT_TRUE(caught);
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(TaskTest, EndOfFrameComesAfterUpdatesOfTheSameFrame) {
  std::vector<std::string> order;
  engine->AddUpdateHook([&] { order.push_back("update"); });
  Spawn([](std::vector<std::string>* order) -> Task<> {
    co_await NextFrame();
    order->push_back("resumed");
    co_await EndOfFrame();
    order->push_back("end");
  }(&order));
  engine->RunFrames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"update", "resumed", "end"}));
}

TEST_F(TaskTest, CompletionResumesTheWaiterInAFrame) {
  Completion<std::string> reply;
  std::string got;
  Spawn([](Completion<std::string> reply, std::string* got) -> Task<> { *got = co_await reply; }(reply, &got));
  reply.Set("body");
  // Set outside a frame does not run the waiter on the spot; the next frame does.
  EXPECT_TRUE(got.empty());
  engine->RunFrames(1);
  EXPECT_EQ(got, "body");
}

TEST_F(TaskTest, AConditionOnAReplyHoldsInTheFrameTheReplyIsHandled) {
  // A reply's handler sets a flag; a task waiting on that flag goes on in the same frame.
  Completion<int> reply;
  bool handled = false;
  int64_t handledIn = -1, seenIn = -1;
  Spawn([](Completion<int> r, bool* flag, int64_t* frame) -> Task<> {
    co_await r;
    *flag = true;
    *frame = Engine::Inst().FrameCount();
  }(reply, &handled, &handledIn));
  Spawn([](bool* flag, int64_t* frame) -> Task<> {
    WaitUntil handled([flag] { return *flag; });
    co_await handled;
    *frame = Engine::Inst().FrameCount();
  }(&handled, &seenIn));
  engine->RunFrames(2);
  reply.Set(1);
  engine->RunFrames(1);
  // Two frames ran before the reply was set, so it is handled in the third.
  EXPECT_EQ(handledIn, 3);
  EXPECT_EQ(seenIn, handledIn);
}

TEST_F(TaskTest, ShutdownUnwindsEveryWaitingTaskWithoutLogging) {
  int unwound = 0;
  // Its destructor runs only when the coroutine's frame is destroyed, so the count shows that the
  // waits on time, on a reply and on a condition were all unwound.
  struct Guard {
    int* n;
    ~Guard() { ++*n; }
  };
  Completion<int> never;
  Spawn([](int* n) -> Task<> {
    Guard g{n};
    co_await WaitSeconds(1000);
  }(&unwound));
  Spawn([](int* n, Completion<int> c) -> Task<> {
    Guard g{n};
    co_await c;
  }(&unwound, never));
  Spawn([](int* n) -> Task<> {
    Guard g{n};
    co_await WaitUntil([] { return false; });
  }(&unwound));
  engine.reset();
  EXPECT_EQ(unwound, 3);
  EXPECT_TRUE(g_errors.empty());
  never.Set(1);  // after its engine is gone: harmless
}

}  // namespace
