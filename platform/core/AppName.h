#pragma once
// The app's name as the user reads it: the window title, the in-app titles, the About
// page and the desktop entry (resources/desktop/zarn-assistant.desktop) all say this.
// The program, its folders and files keep the technical name "zarn-assistant".
namespace platform {
inline constexpr const char kAppName[] = "Zarn 智能助手";
}  // namespace platform
