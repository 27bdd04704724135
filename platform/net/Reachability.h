#pragma once
// How the device reaches the internet, as the platform reports it.
#include <optional>

namespace platform::net {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

// From the system's network information when it knows; otherwise any network interface
// that is up counts as a local area network.
NetworkReachability InternetReachability();
// Tests: a fixed answer; nothing goes back to the platform.
void SetReachabilityOverride(std::optional<NetworkReachability> value);

}  // namespace platform::net
