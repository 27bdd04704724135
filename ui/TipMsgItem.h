#pragma once
// One floating tip: its text in the middle of the screen, its height by line count, and the
// drift upwards by one world unit over its time, after which it returns to its pool.
#include <functional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Tween.h"

class TipMsgItem : public platform::Component {
 public:
  int LineHeight = 71;
  int rowFonts = 18;
  int LineCount = 0;
  platform::ui::TextElement tipTex;
  platform::ui::CanvasGroup canvasGroup;
  platform::ui::Tween m_FadeTime;
  platform::ui::Node tipMsgRect, tipMsgTextRect;
  platform::ui::Vec2 m_size;
  float fadeTime = 2.5f;

  void SetMsg(const std::string& msg, std::function<void()> returnToPool);
  // Lines of a text: each line up to rowFonts characters counts one, a longer one
  // ceil(n / rowFonts).
  int CountLines(const std::string& msg) const;
  bool IsShowing() const { return _showing; }
  std::string Text() const { return tipTex ? tipTex.Text() : std::string(); }

 protected:
  void Awake() override;

 private:
  bool _showing = false;
};
