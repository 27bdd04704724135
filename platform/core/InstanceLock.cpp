#include "platform/core/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

InstanceLock::Result InstanceLock::Acquire(const std::string& dir, long* holder, std::string* error) {
  Release();
  if (holder) *holder = 0;
  const std::string path = dir + "/" + kFileName;
  int fd;
  do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return Result::Unavailable;
  }
  int rc;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int why = errno;
    if (holder && why == EWOULDBLOCK) {
      char text[32] = {};
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      if (n > 0) *holder = std::strtol(text, nullptr, 10);
    }
    if (error && why != EWOULDBLOCK) *error = "cannot lock " + path + ": " + std::strerror(why);
    ::close(fd);
    return why == EWOULDBLOCK ? Result::HeldByOther : Result::Unavailable;
  }
  // Who holds it, for the message of a start that finds it taken.
  const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  m_fd = fd;
  return Result::Taken;
}

void InstanceLock::Release() {
  if (m_fd < 0) return;
  // The file stays: removing it would let a start that opened it a moment ago lock a file
  // no longer in the folder while a third start makes and locks a new one.
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace platform
