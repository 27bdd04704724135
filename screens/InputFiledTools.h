/*
 * Stateless static helpers that take the field's handle by value, so screens share one way to
 * limit, clear, enable and listen to an input.
 */
#pragma once
// Shared settings of the question inputs.
#include <functional>

#include "platform/ui/InputField.h"
#include "platform/ui/PointerEvents.h"

class InputFiledTools {
 public:
  // Callers must pass this as limitCount themselves; SetInputFiledMaxLimit applies whatever number
  // it gets.
  static constexpr int Max_CharacterLimit = 200;

  static void SetInputFiledMaxLimit(platform::ui::InputField inputField, platform::ui::InputLineType lineType,
                                    int limitCount);
  static void ClearInputFiledContent(platform::ui::InputField inputField);
  static void SetInputFiledEnable(platform::ui::InputField inputField, bool isEnable);
  static void AddInputNameClickEvent(platform::ui::InputField inputField,
                                     std::function<void(const platform::ui::PointerEvent&)> OnInputFieldClicked);
};
