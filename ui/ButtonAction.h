#pragma once
// The button binding every view uses: the action, then the click sound, with the press
// effect (ButtonAniUtils) on the button.
#include <functional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Node.h"

namespace ExtendUtil {

void ButtonAction(const platform::ui::Button& button, std::function<void()> action, bool useDefaultAudio = true,
                  bool isScale = true, const std::string& CustomizeAduio = "");
// The button at `path` below `parent`.
void ButtonAction(const platform::ui::Node& parent, const std::string& path, std::function<void()> action,
                  bool useDefaultAudio = true, bool isScale = true, const std::string& CustomizeAduio = "");

}  // namespace ExtendUtil
