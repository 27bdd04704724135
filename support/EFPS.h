#pragma once
// The frame-rate display of debug builds: "FPS:" and the rate with two decimals at the
// window's top-left, measured over half-second windows of real time.
#include <string>

#include "support/Singletons.h"

namespace ZarnGame {

class EFPS : public ComponentSingletonAutoAdd<EFPS> {
 public:
  float mUpdateTime = 0.5f;
  double mStartTimer = 0;
  int mFrames = 0;
  float mFPS = 0;
  struct Style {
    int fontSize = 20;
    const char* color = "#00FF00";
  } mStyle;

  std::string Text() const;

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  std::string _shown;
};

}  // namespace ZarnGame
