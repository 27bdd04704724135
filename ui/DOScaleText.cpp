/*
 * Styles the text element when the component wakes and keeps one pulse at a time, which DoScale
 * builds on the node that Awake looked up.
 */
#include "ui/DOScaleText.h"

void DOScaleText::Awake() {
  selfTrans = platform::ui::Node::Of(gameObject());
  text = platform::ui::TextElement::Of(selfTrans);
  if (text) {
    text.SetColor(platform::ui::Color::White());
    text.SetOutline(platform::ui::Color::Black(), 4);
  }
}

void DOScaleText::DoScale() {
  sequence.Kill();
  if (!selfTrans) return;
  sequence = platform::ui::Sequence::Make();
  sequence.Append(platform::ui::Tween::Scale(selfTrans, 0.8f, 0.5)).Append(platform::ui::Tween::Scale(selfTrans, 1.f, 0.5));
  sequence.SetTarget(selfTrans);
}
