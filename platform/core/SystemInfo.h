#pragma once
// What the machine says about itself, for the device members of the sign-in body: the
// operating system ("Linux 6.1.0-13-amd64 / Debian GNU/Linux 12 (bookworm)"), the device's
// user-visible name (the host name) and its model (the firmware's product name, else the
// processor architecture). Read once; never empty.
#include <string>

namespace platform {

struct SystemInfo {
  std::string operatingSystem;
  std::string deviceName;
  std::string deviceModel;
};

const SystemInfo& System();

}  // namespace platform
