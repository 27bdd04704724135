#pragma once
// Waits of real (wall-clock) time for animations and typing: unaffected by the time scale.
#include "platform/core/Task.h"

class WaitForSecondsUtil {
 public:
  // Completes after delayTime seconds of real time; zero or a negative time completes at once.
  static platform::Task<void> WaitForTaskDailyTime(double delayTime);
};
