/*
 * Passes positive delays to the engine's real-time wait, otherwise finishes without suspending.
 */
#include "support/WaitForSecondsUtil.h"

#include "platform/core/Engine.h"

platform::Task<void> WaitForSecondsUtil::WaitForTaskDailyTime(double delayTime) {
  if (delayTime <= 0) co_return;
  co_await platform::WaitRealSeconds(delayTime);
}
