/*
 * Turns the platform's reachability value into an int and shows a tip when it is 0.
 */
#include "net/NetWorkUtil.h"

#include "app/Notices.h"
#include "platform/net/Reachability.h"

namespace ZarnGame {

int NetWorkUtil::GetNetType() { return static_cast<int>(platform::net::InternetReachability()); }

void NetWorkUtil::CheckNet() {
  if (IsNotNetwork()) Notices::ShowTip("请检查您的设备是否链接网络", 2.5f);
}

}  // namespace ZarnGame
