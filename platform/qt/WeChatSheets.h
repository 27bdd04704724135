#pragma once
// Draws the desktop WeChat stand-in's sheets (platform/native/DesktopWeChat) over the app
// window: the template "UI/Native/WeChatSheets.qml" under the window's root as "Native",
// above every canvas, refreshed in the frame after the stand-in's screen changed. Its
// buttons are the user's answers (Native/WeChatAuth/AgreeBtn, …/RefuseBtn,
// Native/WeChatShare/SendBtn, …/CancelBtn, Native/WeChatPay/PayBtn, …/CancelBtn, …/FailBtn).
namespace platform::ui {

class WeChatSheets {
 public:
  // Once the engine and the window exist; again is harmless. Also gives the stand-in the
  // process's HTTP client.
  static void Install();
};

}  // namespace platform::ui
