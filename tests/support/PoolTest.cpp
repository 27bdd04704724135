/*
 * Exercises ClassObjectPool, which hands out objects as unique_ptrs, takes them back and keeps the
 * idle ones in a queue per class. Counted records constructions and live instances in static
 * counters that nothing resets. Tests therefore use separate tags and can check absolute numbers;
 * a new test that counts needs a tag of its own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/ClassObjectPool.h"

using ZarnGame::ClassObjectPool;

namespace {

// Counts live instances, so a test sees what was made and what was destroyed.
template <int Tag>
struct Counted {
  // Atomic because the threaded test may construct items on several threads at once.
  static inline std::atomic<int> made{0};
  static inline std::atomic<int> alive{0};
  Counted() {
    ++made;
    ++alive;
  }
  ~Counted() { --alive; }
  // The pool hands an object back with this value untouched, which the threaded test relies on for
  // its sum.
  int value = 0;
};

}  // namespace

TEST(ClassObjectPoolTest, ReturningAClassNeverTakenKeepsNothing) {
  using Item = Counted<1>;
  ClassObjectPool pool;
  pool.EnqueueClassObject(std::make_unique<Item>());
  EXPECT_EQ(pool.IdleCount<Item>(), 0u);
  EXPECT_EQ(Item::alive, 0);  // destroyed, not kept

  // A class gets its queue when an object is first taken, not when one is first returned. The
  // counter then stands at 2: the item made by hand above and this one.
  auto fresh = pool.DequeueClassObject<Item>();
  EXPECT_EQ(Item::made, 2);  // a new one
  pool.EnqueueClassObject(std::move(fresh));
  EXPECT_EQ(pool.IdleCount<Item>(), 1u);  // now the class has a queue
}

TEST(ClassObjectPoolTest, ReusesIdleObjectsFirstInFirstOut) {
  using Item = Counted<2>;
  ClassObjectPool pool;
  auto a = pool.DequeueClassObject<Item>();
  auto b = pool.DequeueClassObject<Item>();
  // The addresses are noted before the moves below leave a and b empty; they identify the objects
  // when they come out again.
  Item* first = a.get();
  Item* second = b.get();
  pool.EnqueueClassObject(std::move(a));
  pool.EnqueueClassObject(std::move(b));
  EXPECT_EQ(pool.IdleCount<Item>(), 2u);

  auto again1 = pool.DequeueClassObject<Item>();
  auto again2 = pool.DequeueClassObject<Item>();
  EXPECT_EQ(again1.get(), first);
  EXPECT_EQ(again2.get(), second);
  EXPECT_EQ(Item::made, 2);
  // Classes are pooled apart.
  EXPECT_EQ(pool.IdleCount<Counted<1>>(), 0u);
}

TEST(ClassObjectPoolTest, ReleaseKeepsTheResidentCountNewestFirst) {
  using Kept = Counted<3>;
  using Dropped = Counted<4>;
  ClassObjectPool pool;
  pool.SetClassObjectResideCount<Kept>(2);
  EXPECT_EQ(pool.ResideCount<Kept>(), 2);
  // Counts are clamped to 0..255, so 999 becomes 255 and -1 becomes 0.
  pool.SetClassObjectResideCount<Dropped>(999);
  EXPECT_EQ(pool.ResideCount<Dropped>(), 255);
  pool.SetClassObjectResideCount<Dropped>(-1);
  EXPECT_EQ(pool.ResideCount<Dropped>(), 0);

  std::vector<std::unique_ptr<Kept>> kept;
  // All four are held at the same time, which forces four distinct objects. Returning each before
  // the next take would reuse a single one.
  for (int i = 0; i < 4; ++i) kept.push_back(pool.DequeueClassObject<Kept>());
  // The objects go back in the order 0, 1, 2, 3. A release down to two drops 0 and 1, which leaves
  // 2 at the front for the next take.
  Kept* third = kept[2].get();
  for (auto& k : kept) pool.EnqueueClassObject(std::move(k));
  pool.EnqueueClassObject(pool.DequeueClassObject<Dropped>());

  pool.ReleaseClassObjectPool();
  EXPECT_EQ(pool.IdleCount<Kept>(), 2u);
  EXPECT_EQ(Kept::alive, 2);
  EXPECT_EQ(pool.IdleCount<Dropped>(), 0u);
  EXPECT_EQ(Dropped::alive, 0);
  EXPECT_EQ(pool.DequeueClassObject<Kept>().get(), third);  // the oldest went first
}

TEST(ClassObjectPoolTest, IdleObjectsDieWithThePool) {
  using Item = Counted<5>;
  {
    // The block ends the pool's life before the live count is read. The item was moved into the
    // pool, so nothing else keeps it alive.
    ClassObjectPool pool;
    auto a = pool.DequeueClassObject<Item>();
    pool.EnqueueClassObject(std::move(a));
    pool.EnqueueClassObject(std::unique_ptr<Item>());  // nothing to return
    EXPECT_EQ(pool.IdleCount<Item>(), 1u);
  }
  EXPECT_EQ(Item::alive, 0);
}

TEST(ClassObjectPoolTest, TakesAndReturnsFromManyThreads) {
  using Item = Counted<6>;
  ClassObjectPool pool;
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool] {
      for (int i = 0; i < kRounds; ++i) {
        auto item = pool.DequeueClassObject<Item>();
        // A plain increment on purpose: it is correct only if the pool gives an item to one thread
        // at a time and its handover orders their accesses.
        ++item->value;
        pool.EnqueueClassObject(std::move(item));
      }
    });
  }
  for (auto& t : threads) t.join();
  // Every object made is idle again, and no more were made than threads ever held at once.
  EXPECT_EQ(pool.IdleCount<Item>(), static_cast<size_t>(Item::made.load()));
  EXPECT_LE(Item::made, kThreads);
  // Each item carries the rounds it served, and the sum must be 4 * 2000 = 8000. Items taken here
  // are destroyed at once, so the idle count falls to zero and the loop ends.
  int total = 0;
  while (pool.IdleCount<Item>() > 0) total += pool.DequeueClassObject<Item>()->value;
  EXPECT_EQ(total, kThreads * kRounds);
}
