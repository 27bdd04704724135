#pragma once
// The text side of the UI driver's scripts: the helpers shared by the parser and the
// runner. The parser itself is Driver::Parse (platform/ui/Driver.h); it needs no window.
#include <string>

namespace platform::ui::driver_script {

// The text without leading and trailing blanks (spaces, tabs, carriage returns).
std::string Trim(const std::string& s);
// Whether the whole text is a finite number >= 0 (then *out holds it, when given).
bool IsNumber(const std::string& s, double* out = nullptr);

}  // namespace platform::ui::driver_script
