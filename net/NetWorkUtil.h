#pragma once
// The device's network reachability, as the request engine checks it before a call.
namespace ZarnGame {

class NetWorkUtil {
 public:
  // 0 not reachable, 1 through the carrier's data network, 2 through a local area network.
  static int GetNetType();
  static bool IsNotNetwork() { return GetNetType() == 0; }
  // Tips "请检查您的设备是否链接网络" while not reachable; never holds a request back.
  static void CheckNet();
};

}  // namespace ZarnGame
