#pragma once
// A lock that spins a little before it sleeps, for work under it that is short: with
// several listener threads, a sleep and a wake-up on every hand-over cost more than the
// work itself.
#include <mutex>
#include <thread>

namespace sandbox {

class SpinLock {
 public:
  void lock() {
    for (int i = 0; i < kSpins; ++i) {
      if (mutex_.try_lock()) return;
      Relax();
    }
    mutex_.lock();
  }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

  // One step of a busy wait.
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

 private:
  static constexpr int kSpins = 200;
  std::mutex mutex_;
};

}  // namespace sandbox
