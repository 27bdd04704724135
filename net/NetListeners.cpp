/*
 * Subscribes the refresh request to the message bus. The callback is static so that a repeated
 * call removes the same listener before adding it.
 */
#include "net/NetListeners.h"

#include "app/MessageManager.h"
#include "net/RequestWeb.h"

namespace ZarnGame {

void InstallNetListeners() {
  static const Message::MsgCallback onRefresh =
      Message::MakeCallback([](const Message::MsgArgs&) { RequestWeb::RequestRefreshTime(); });
  auto* bus = Message::MessageManager::Inst();
  bus->RemoveListener(EventMsgID::REFRESH_ONLINE_TIME, onRefresh);
  bus->AddListener(EventMsgID::REFRESH_ONLINE_TIME, onRefresh);
}

}  // namespace ZarnGame
