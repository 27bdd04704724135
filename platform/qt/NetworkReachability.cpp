#include <QNetworkInformation>
#include <QNetworkInterface>
#include <mutex>

#include "platform/net/Reachability.h"

namespace platform::net {
namespace {
std::mutex g_mutex;
std::optional<NetworkReachability> g_override;

// Without a system backend (containers, minimal desktops): an interface that is up and
// running, the loopback one included, since the app may talk to a server on this machine.
NetworkReachability FromInterfaces() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto flags = i.flags();
    if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning))
      return NetworkReachability::ReachableViaLocalAreaNetwork;
  }
  return NetworkReachability::NotReachable;
}
}  // namespace

NetworkReachability InternetReachability() {
  {
    std::lock_guard lock(g_mutex);
    if (g_override) return *g_override;
  }
  static const bool loaded = QNetworkInformation::loadDefaultBackend();
  QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
  if (!info || info->reachability() == QNetworkInformation::Reachability::Unknown) return FromInterfaces();
  if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return NetworkReachability::NotReachable;
  if (info->transportMedium() == QNetworkInformation::TransportMedium::Cellular)
    return NetworkReachability::ReachableViaCarrierDataNetwork;
  return NetworkReachability::ReachableViaLocalAreaNetwork;
}

void SetReachabilityOverride(std::optional<NetworkReachability> value) {
  std::lock_guard lock(g_mutex);
  g_override = value;
}

}  // namespace platform::net
