#pragma once
// The countdown text of a greyed button: white with a black outline, and a pulse (shrink
// to 0.8 over half a second, back to 1 over the next half) that restarts any running one.
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"

class DOScaleText : public platform::Component {
 public:
  platform::ui::TextElement text;
  platform::ui::Sequence sequence;
  platform::ui::Node selfTrans;

  void DoScale();

 protected:
  void Awake() override;
  void OnDestroy() override { sequence.Kill(); }
};
