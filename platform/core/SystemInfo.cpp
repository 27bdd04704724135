/*
 * Builds the machine description from uname, os-release, the host name and sysfs, with a fallback
 * for each source that gives nothing. System() gathers it on the first call and hands out the same
 * object afterwards, so a later change of host name is not seen.
 */
#include "platform/core/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

std::string FirstLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  // A file that is missing or unreadable gives an empty string, which makes Read() take its
  // fallback.
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

// PRETTY_NAME of os-release, without its quotes.
std::string Distribution() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      std::string v = line.substr(12);
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
      return v;
    }
  }
  return {};
}

SystemInfo Read() {
  SystemInfo info;
  utsname u{};
  const bool hasUname = uname(&u) == 0;
  std::string kernel = hasUname ? std::string(u.sysname) + " " + u.release : "Linux";
  std::string distro = Distribution();
  info.operatingSystem = distro.empty() ? kernel : kernel + " / " + distro;
  char host[256] = {};
  // The buffer starts zeroed and its last byte is kept out of the call, so even a cut-off host
  // name stays terminated.
  if (gethostname(host, sizeof host - 1) == 0 && host[0]) info.deviceName = host;
  if (info.deviceName.empty()) info.deviceName = "desktop";
  info.deviceModel = FirstLine("/sys/class/dmi/id/product_name");
  if (info.deviceModel.empty()) info.deviceModel = hasUname ? u.machine : "PC";
  return info;
}

}  // namespace

const SystemInfo& System() {
  static const SystemInfo info = Read();
  return info;
}

}  // namespace platform
