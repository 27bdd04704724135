#pragma once
// An asynchronous lock admitting one holder: tasks that await Lock() get it one at a time,
// in the order they asked. Unlock() hands it straight to the next waiter. A waiter whose
// engine shuts down leaves the queue (or passes the lock on, if it had just been given it).
#include <algorithm>
#include <deque>
#include <memory>

#include "platform/core/Awaitables.h"
#include "platform/core/Task.h"

class AsyncLock {
 public:
  platform::Task<> Lock() {
    if (!held_) {
      held_ = true;
      co_return;
    }
    auto turn = std::make_shared<platform::Completion<>>();
    waiters_.push_back(turn);
    try {
      co_await *turn;  // resumed holding the lock
    } catch (...) {
      if (turn->IsSet())
        Unlock();
      else
        waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), turn), waiters_.end());
      throw;
    }
  }
  void Unlock() {
    if (waiters_.empty()) {
      held_ = false;
      return;
    }
    auto next = waiters_.front();
    waiters_.pop_front();
    next->Set();
  }
  bool Held() const { return held_; }
  size_t Waiting() const { return waiters_.size(); }
  // Tests: free and without waiters.
  void Reset() {
    waiters_.clear();
    held_ = false;
  }

 private:
  bool held_ = false;
  std::deque<std::shared_ptr<platform::Completion<>>> waiters_;
};
