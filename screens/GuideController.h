#pragma once
// The guide's scene component; the ad rules ask it whether the guide allows ads.
#include "support/Singletons.h"

namespace ZarnGame {

class GuideController : public ComponentSingleton<GuideController> {
 public:
  int GuideTimeOut = 0;
  static bool HasGuide() { return true; }
};

}  // namespace ZarnGame
