#pragma once
// The input-size component of a question input field: a tip once the question reaches
// 200 characters, and the field and its background growing with the wrapped lines of
// the question (60 layout units a line, at most 25 lines). Attached by the screen that
// owns the field, which sets the three elements before the component starts.
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Node.h"

class DetectLineWrap : public platform::Component {
 public:
  static constexpr size_t kTipUnits = 200;
  static constexpr int kMaxLines = 25;
  static constexpr float kLineHeight = 60;
  static constexpr const char* kTipText = "为了更快获取答案，请将问题字数控制在200以内";

  platform::ui::InputField inputField;
  platform::ui::Node bgRect;
  platform::ui::Button sendBtn;
  float minHeight = 0;  // the component's own height at start: one line
  float bgHeight = 0;
  platform::ui::Node rectTransform;  // the input field's rectangle

  void Tip200(const std::string& value);
  void OnEndEdit(const std::string& value);
  void OnReset();

  // The rules, apart from the elements.
  static bool NeedsTip(const std::string& value);
  // Lines of a text laid out preferredHeight pixels high in a font of fontSize on a
  // screen screenWidth pixels wide.
  static int LinesOf(float preferredHeight, float screenWidth, float fontSize);
  static float InputHeightFor(int lines, float minHeight);
  static float BgHeightFor(int lines, float bgHeight);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  int valueListener_ = 0;
  int endEditListener_ = 0;
};
