/*
 * Applies a length limit, clearing, enabling and click handling to an input field passed in by the
 * caller. Nothing is stored between calls, and a missing field is left alone, with a log line
 * where the limit is set.
 */
#include "screens/InputFiledTools.h"

#include "support/Log.h"

void InputFiledTools::SetInputFiledMaxLimit(platform::ui::InputField inputField, platform::ui::InputLineType lineType,
                                            int limitCount) {
  if (!inputField) return ZarnGame::Log::E("InputFiledTools: no input field");
  inputField.SetCharacterLimit(limitCount);
  inputField.SetLineType(lineType);
}

void InputFiledTools::ClearInputFiledContent(platform::ui::InputField inputField) {
  if (inputField) inputField.SetText("");
}

void InputFiledTools::SetInputFiledEnable(platform::ui::InputField inputField, bool isEnable) {
  if (inputField) inputField.SetInteractable(isEnable);
}

void InputFiledTools::AddInputNameClickEvent(platform::ui::InputField inputField,
                                             std::function<void(const platform::ui::PointerEvent&)> OnInputFieldClicked) {
  // An empty handler is turned away here because calling an empty std::function on a click would
  // throw.
  if (!inputField || !OnInputFieldClicked) return;
  platform::ui::PointerEvents events = platform::ui::PointerEvents::Of(inputField.node());
  if (!events.Valid()) return ZarnGame::Log::E("InputFiledTools: the field takes no pointer events");
  events.On(platform::ui::PointerKind::Click, std::move(OnInputFieldClicked));
}
