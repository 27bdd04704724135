#pragma once
// When and why a store tries again the writes it keeps in memory after the disk refused
// them: the cause for the user, the listener told once per episode, the back-off (1 s
// doubling to 60 s). Each store keeps its own waiting writes; this is the part they share.
#include <functional>
#include <string>

namespace platform {

class WriteRetry {
 public:
  // Why a write failed, for the user: "磁盘空间不足", "数据目录只读", ...
  static std::string TroubleOf(int sqliteCode);
  // Failures worth waiting out (a full or read-only disk, I/O, a lock); any other is a
  // fault of the write itself, which would fail again however long it waited.
  static bool IsPassing(int sqliteCode);

  const std::string& Trouble() const { return m_trouble; }
  void SetListener(std::function<void(const std::string& cause)> listener) { m_listener = std::move(listener); }
  // A write failed with `sqliteCode`; the listener hears of it on the first failure only.
  void Failed(int sqliteCode);
  // What waited is stored; the listener hears of it with an empty cause if it was told.
  void Stored();
  // Runs `flush` when the back-off since the last try has passed at `now` (seconds on any
  // steady clock). True when `flush` stored everything.
  bool WhenDue(double now, const std::function<bool()>& flush);
  // Forgets the episode without telling anyone (the store closed).
  void Reset();

 private:
  std::string m_trouble;
  std::function<void(const std::string&)> m_listener;
  double m_nextRetry = 0, m_retryGap = 0;
};

}  // namespace platform
