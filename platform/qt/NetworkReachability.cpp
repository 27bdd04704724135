#include <QCoreApplication>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>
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

// Loading the system's network information back end takes milliseconds (its plugins are
// looked for and tried). The first check of a run comes right at the start, before the
// first request: until a moment after it the interfaces answer, then the back end is loaded.
constexpr int kBackendDelayMs = 2000;

QNetworkInformation* Backend() {
  enum class State { NotAsked, Waiting, Loaded, Missing };
  static State state = State::NotAsked;
  if (state == State::NotAsked) {
    if (QCoreApplication::instance()) {
      state = State::Waiting;
      QTimer::singleShot(kBackendDelayMs, QCoreApplication::instance(), [] {
        state = QNetworkInformation::loadDefaultBackend() ? State::Loaded : State::Missing;
      });
    } else {
      state = QNetworkInformation::loadDefaultBackend() ? State::Loaded : State::Missing;
    }
  }
  return state == State::Loaded ? QNetworkInformation::instance() : nullptr;
}
}  // namespace

NetworkReachability InternetReachability() {
  {
    std::lock_guard lock(g_mutex);
    if (g_override) return *g_override;
  }
  QNetworkInformation* info = Backend();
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
