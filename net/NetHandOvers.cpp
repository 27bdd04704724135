/*
 * Registers the HTTP manager and gives the app side a callback that sends the refresh request.
 */
#include "net/NetHandOvers.h"

#include "app/HandOver.h"
#include "net/HttpManager.h"
#include "net/RequestWeb.h"

namespace ZarnGame {

void InstallNetHandOvers() {
  HttpManager::RegisterInLifeCycle();
  HandOver::SetRefreshTimeCall([] { RequestWeb::RequestRefreshTime(); });
}

}  // namespace ZarnGame
