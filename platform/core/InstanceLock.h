#pragma once
// The data folder's lock: one running app per data folder, so that two never share one
// preferences store (each would overwrite what the other wrote). It is an flock on
// <dir>/instance.lock, which the kernel drops when its process ends however it ends: a
// file left by a process that died is no lock, the next start takes it over.
#include <string>

namespace platform {

class InstanceLock {
 public:
  static constexpr const char* kFileName = "instance.lock";

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  enum class Result { Taken, HeldByOther, Unavailable };
  // Takes the lock of the folder. HeldByOther: another process holds it (*holder is its
  // process id as it wrote it, 0 when unknown). Unavailable: the file cannot be made or
  // locked (*error says why).
  Result Acquire(const std::string& dir, long* holder = nullptr, std::string* error = nullptr);
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace platform
