/*
 * Announces the text as a SHARE_TEXT notice and does no sharing itself.
 */
#include "screens/ShareTool.h"

#include "app/Notices.h"

void ShareTool::ShareText(const std::string& text) {
  if (text.empty()) return;
  ZarnGame::Notices::Announce(ZarnGame::EventMsgID::SHARE_TEXT, {text}, "sharing to WeChat");
}
