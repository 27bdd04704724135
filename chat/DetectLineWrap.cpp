/*
 * Resizes a question field and its background when editing ends, and puts both back to their
 * starting heights when the send button is pressed. Start records those heights before anything is
 * resized, and later sizes are computed from them, so repeated edits do not add up. The static
 * functions hold the arithmetic and touch no element; the event handlers measure the text and
 * apply the results.
 */
#include "chat/DetectLineWrap.h"

#include <algorithm>
#include <cmath>

#include "app/Notices.h"
#include "platform/ui/Text.h"
#include "platform/ui/Window.h"
#include "support/Utf16.h"
#include "ui/ButtonAction.h"

using platform::ui::Axis;

bool DetectLineWrap::NeedsTip(const std::string& value) { return ZarnGame::Utf16::CountUnits(value) >= kTipUnits; }

int DetectLineWrap::LinesOf(float preferredHeight, float screenWidth, float fontSize) {
  // Keeps the divisions below away from zero. A result of 0 lines leads to the starting heights.
  if (screenWidth <= 0 || fontSize <= 0 || preferredHeight <= 0) return 0;
  const float scale = screenWidth / platform::ui::Window::kReferenceWidth;
  // With a screen as wide as the reference the scale is 1: a height of 130 in a font of 40 gives
  // 3.25, so 3 lines.
  const int lines = static_cast<int>(std::floor(preferredHeight / scale / fontSize));
  return std::min(lines, kMaxLines);
}

float DetectLineWrap::InputHeightFor(int lines, float minHeight) {
  // One line keeps the starting height, which need not be 60; 3 lines give 180.
  return lines < 2 ? minHeight : static_cast<float>(lines) * kLineHeight;
}

float DetectLineWrap::BgHeightFor(int lines, float bgHeight) {
  // The first line is already part of bgHeight, so only further lines add to it: from 100, 3 lines
  // give 220. The max is for 0 lines, which would otherwise give 40.
  return std::max(bgHeight, bgHeight + static_cast<float>(lines) * kLineHeight - kLineHeight);
}

void DetectLineWrap::Start() {
  rectTransform = inputField.node();
  // The callback holds a handle instead of a plain pointer and does nothing when the handle no
  // longer yields the component.
  if (sendBtn) ExtendUtil::ButtonAction(sendBtn, [self = SelfHandle<DetectLineWrap>()] {
    if (auto* c = self.Get()) c->OnReset();
  });
  minHeight = platform::ui::Node::Of(gameObject()).Size().y;
  bgHeight = bgRect.Size().y;
  if (inputField) {
    auto self = SelfHandle<DetectLineWrap>();
    endEditListener_ = inputField.AddEndEdit([self](const std::string& v) {
      if (auto* c = self.Get()) c->OnEndEdit(v);
    });
    valueListener_ = inputField.AddValueChanged([self](const std::string& v) {
      if (auto* c = self.Get()) c->Tip200(v);
    });
  }
}

void DetectLineWrap::OnDestroy() {
  if (!inputField) return;
  // An id still at 0 means that Start added no such listener.
  if (valueListener_) inputField.RemoveValueChanged(valueListener_);
  if (endEditListener_) inputField.RemoveEndEdit(endEditListener_);
}

// Runs at every change, so the tip is asked for again with each edit while the text stays at the
// limit or above.
void DetectLineWrap::Tip200(const std::string& value) {
  if (NeedsTip(value)) ZarnGame::Notices::ShowTip(kTipText, 2.5f);
}

void DetectLineWrap::OnEndEdit(const std::string& /*value*/) {
  if (!rectTransform || !inputField || !platform::ui::Window::Exists()) return;
  // The field lays the ended text out at its own width: a text element of its own when
  // it has one, else the field's text area itself.
  const platform::ui::Node field = inputField.node();
  float height = 0, fontSize = 0;
  if (platform::ui::TextElement text = platform::ui::TextElement::Of(field.Find("Text"))) {
    height = text.PreferredHeight();
    fontSize = static_cast<float>(text.FontSize());
  } else {
    height = static_cast<float>(field.NumberProperty("contentHeight").value_or(0));
    fontSize = static_cast<float>(field.NumberProperty("font.pixelSize").value_or(0));
  }
  auto& window = platform::ui::Window::Main();
  // The canvas scale goes into both the height and the width given to LinesOf and cancels out
  // there, which leaves the layout height divided by the font size.
  const float pixels = height * window.CanvasScale();
  // The width of a screen at this scale: the lines at the field's own width, whatever the window's.
  const int lines = LinesOf(pixels, platform::ui::Window::kReferenceWidth * window.CanvasScale(), fontSize);
  rectTransform.SetSizeWithCurrentAnchors(Axis::Vertical, InputHeightFor(lines, minHeight));
  if (bgRect) bgRect.SetSizeWithCurrentAnchors(Axis::Vertical, BgHeightFor(lines, bgHeight));
}

void DetectLineWrap::OnReset() {
  if (rectTransform) rectTransform.SetSizeWithCurrentAnchors(Axis::Vertical, minHeight);
  if (bgRect) bgRect.SetSizeWithCurrentAnchors(Axis::Vertical, bgHeight);
}
