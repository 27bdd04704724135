/*
 * Shows one tip message and hands it back when its drift ends. Awake caches the nodes that SetMsg
 * uses; SetMsg resets position and alpha, fits the height and starts the tween, so fadeTime has to
 * be set before the call.
 */
#include "ui/TipMsgItem.h"

#include "support/Log.h"
#include "support/Utf16.h"

int TipMsgItem::CountLines(const std::string& msg) const {
  int lines = 0;
  size_t start = 0;
  while (true) {
    size_t end = msg.find('\n', start);
    std::string_view line(msg.data() + start, (end == std::string::npos ? msg.size() : end) - start);
    // Counted in UTF-16 units: a common Chinese character is one, an emoji usually two.
    int n = static_cast<int>(ZarnGame::Utf16::CountUnits(line));
    // Rounds up: 40 units at 18 per row give 57 / 18 = 3 lines; an empty line counts one.
    lines += n <= rowFonts ? 1 : (n + rowFonts - 1) / rowFonts;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

void TipMsgItem::Awake() {
  tipMsgRect = tipMsgTextRect = platform::ui::Node::Of(gameObject());
  tipTex = platform::ui::TextElement::Of(tipMsgRect.Find("TipText"));
  canvasGroup = platform::ui::CanvasGroup::Of(tipMsgRect);
  m_size = tipMsgRect.Size();
}

void TipMsgItem::SetMsg(const std::string& msg, std::function<void()> returnToPool) {
  platform::ui::Node self = tipMsgRect;
  if (!self) return;
  m_FadeTime.Kill();
  self.SetWorldPosition({0, 0, 0});
  canvasGroup.SetAlpha(1);
  _showing = true;
  if (tipTex) tipTex.SetText(msg);
  ZarnGame::Log::I("提示语::: " + msg);
  LineCount = CountLines(msg);
  // Two lines give 2 * 71 + 10 = 152.
  self.SetSizeWithCurrentAnchors(platform::ui::Axis::Vertical, static_cast<float>(LineCount * LineHeight + 10));
  m_size = self.Size();
  auto handle = SelfHandle<TipMsgItem>();
  m_FadeTime = platform::ui::Tween::MoveWorld(self, {0, 1, 0}, fadeTime);
  m_FadeTime.OnComplete([handle, returnToPool] {
    TipMsgItem* item = handle.Get();
    if (!item) return;
    item->tipMsgRect.SetWorldPosition({0, 0, 0});
    item->canvasGroup.SetAlpha(0);
    item->_showing = false;
    if (returnToPool) returnToPool();
    // The pool callback may have destroyed the item; otherwise the time is reset for its next use.
    if ((item = handle.Get())) item->fadeTime = 2.5f;
  });
}
