/*
 * Checks that a wait counts real seconds on a virtual clock that the test moves forward by hand,
 * so no test has to sleep.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Engine.h"
#include "support/WaitForSecondsUtil.h"

namespace {

class WaitFixture : public ::testing::Test {
 protected:
  std::shared_ptr<platform::VirtualClock> clock_ = std::make_shared<platform::VirtualClock>();
  // Built from clock_, so it must stay declared after it.
  platform::Engine engine_{clock_};
};

}  // namespace

TEST_F(WaitFixture, ZeroOrNegativeCompletesAtOnce) {
  for (double delay : {-1.0, 0.0}) {
    SCOPED_TRACE(delay);
    auto wait = WaitForSecondsUtil::WaitForTaskDailyTime(delay);
    EXPECT_TRUE(wait.IsDone());
  }
}

TEST_F(WaitFixture, WaitsRealTimeWhateverTheTimeScale) {
  for (double scale : {0.1, 1.0, 10.0}) {
    SCOPED_TRACE(scale);
    engine_.SetTimeScale(scale);
    engine_.RunFrames(1);
    const double start = engine_.RealTime();
    auto wait = WaitForSecondsUtil::WaitForTaskDailyTime(0.5);
    // 0.45 seconds is short of the 0.5 asked for; the next 0.1 brings the total to 0.55, past the
    // end.
    engine_.RunFor(0.45, 0.01);
    EXPECT_FALSE(wait.IsDone()) << engine_.RealTime() - start;
    engine_.RunFor(0.1, 0.01);
    EXPECT_TRUE(wait.IsDone()) << engine_.RealTime() - start;
  }
}
