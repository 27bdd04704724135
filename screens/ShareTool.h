#pragma once
// Sharing a text to a WeChat chat. The WeChat layer does the sharing (with the app's
// download note for non-members); the screens hand it the text on the message bus
// (SHARE_TEXT), so a share button works the same from every screen.
#include <string>

class ShareTool {
 public:
  // Nothing for an empty text.
  static void ShareText(const std::string& text);
};
