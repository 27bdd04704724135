/*
 * Sets or tweens a canvas group's alpha and, when asked, lets its input flags follow. Both entry
 * points return early on an invalid group and share Follow, which compares the current alpha with
 * 1.
 */
#include "ui/CanvasGroupExtends.h"

namespace {
void Follow(const platform::ui::CanvasGroup& group, bool interactable) {
  // With interactable false both flags keep the values they had.
  if (!interactable) return;
  platform::ui::CanvasGroup g = group;
  bool full = g.Alpha() == 1;
  g.SetInteractable(full);
  g.SetBlocksRaycasts(full);
}
}  // namespace

platform::ui::Tween CanvasGroupExtends::DoFade(const platform::ui::CanvasGroup& group, float alpha, float seconds,
                                               bool interactable) {
  if (!group.Valid()) return {};
  Follow(group, interactable);
  platform::ui::Tween t = platform::ui::Tween::Fade(group.node(), alpha, seconds);
  t.OnUpdate([group, interactable] { Follow(group, interactable); });
  return t;
}

void CanvasGroupExtends::ChangeAlpha(const platform::ui::CanvasGroup& group, float alpha, bool interactable) {
  if (!group.Valid()) return;
  platform::ui::CanvasGroup g = group;
  g.SetAlpha(alpha);
  Follow(group, interactable);
}
