/*
 * Turns OnlineTimeRefreshDue messages into refresh requests; the static subscription outlives the
 * call and is reused when it is repeated.
 */
#include "net/NetListeners.h"

#include "app/Events.h"
#include "app/MessageManager.h"
#include "net/RequestWeb.h"

namespace ZarnGame {

void InstallNetListeners() {
  static Message::Subscription refresh;
  Message::MessageManager::Inst()->Resubscribe<OnlineTimeRefreshDue>(
      refresh, [](const OnlineTimeRefreshDue&) { RequestWeb::RequestRefreshTime(); });
}

}  // namespace ZarnGame
