/*
 * Turns a non-empty text into a `ShareRequested` notice and announces it.
 */
#include "screens/ShareTool.h"

#include "app/Notices.h"

void ShareTool::ShareText(const std::string& text) {
  if (text.empty()) return;
  ZarnGame::Notices::Announce(ZarnGame::ShareRequested{text}, "sharing to WeChat");
}
