/*
 * Trims the idle queues under the lock but destroys the objects after it, so a destructor that
 * calls the pool does not deadlock.
 */
#include "support/ClassObjectPool.h"

#include <vector>

namespace ZarnGame {

void ClassObjectPool::ReleaseClassObjectPool() {
  std::vector<Holder> dropped;  // destroyed after the lock is released
  {
    std::lock_guard lock(m_Mutex);
    for (auto& [type, queue] : m_ClassObjectPoolDic) {
      auto count = ClassObjectCount.find(type);
      // A class without a set count keeps none; with a count of 2, five idle objects lose the
      // oldest three.
      size_t keep = count == ClassObjectCount.end() ? 0 : count->second;
      while (queue.size() > keep) {
        dropped.push_back(std::move(queue.front()));
        queue.pop_front();
      }
    }
  }
}

}  // namespace ZarnGame
