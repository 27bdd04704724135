#pragma once
// Fading canvas groups. With interactable true the group takes pointer input exactly
// while its alpha is 1.
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Tween.h"

class CanvasGroupExtends {
 public:
  static platform::ui::Tween DoFade(const platform::ui::CanvasGroup& group, float alpha, float seconds, bool interactable);
  static void ChangeAlpha(const platform::ui::CanvasGroup& group, float alpha, bool interactable);
};
