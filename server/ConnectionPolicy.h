#pragma once
// What a connection may take of the sandbox, free of sockets so that tests drive it
// with bytes and instants: the limits, one connection's request stream ahead of the
// HTTP parser, and the slots all connections share.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace sandbox {

class SandboxConfig;

using TimePoint = std::chrono::system_clock::time_point;

// What one client may take of the sandbox. A request whose header block or announced body
// is too large is refused before its body is read (431, 413; a body without a length,
// i.e. chunked, gets 411), so no client makes the sandbox hold more than these bytes per
// connection. A request's header block must be in within headerSeconds: of the accept for
// a connection's first request, of its first byte for a later one, never counting while
// an answer is owed (408 and closed otherwise). A connection with no traffic and no answer
// owed for idleSeconds of the sandbox clock is closed. Past maxConnections open ones, or
// past maxPerAddress from one address, a new connection takes the slot of the one resting
// longest (kept alive between requests before never used), or gets 503 and is closed when
// every one is busy. The configuration's "limits" object sets them ("max_body_bytes",
// "max_moderation_body_bytes", "max_header_bytes", "header_seconds", "idle_seconds",
// "max_connections", "max_connections_per_address"; the last defaults to a quarter of
// max_connections).
struct ConnectionLimits {
  int64_t maxBodyBytes = 1 << 20;
  int64_t maxModerationBodyBytes = 64 << 10;  // the moderation endpoint's bodies
  int64_t maxHeaderBytes = 32 << 10;
  int headerSeconds = 10;
  int idleSeconds = 60;
  int maxConnections = 4000;
  int maxPerAddress = 1000;

  // Refused connections still being read before they close, beyond the slots.
  static constexpr int kLingeringRefusals = 256;

  static ConnectionLimits From(const SandboxConfig& config);
};

// One connection's bytes as they arrive, followed request by request: header block, then
// the announced body. It refuses what is too large, knows whether a header block is late,
// and whether the connection rests between requests.
class RequestStream {
 public:
  struct Refusal {
    int status;
    const char* reason;
    const char* text;
  };

  RequestStream(const ConnectionLimits& limits, TimePoint accepted);

  // Bytes read at `now`; a refusal ends the stream (nothing more is followed).
  std::optional<Refusal> Feed(std::string_view data, TimePoint now);
  // An answer is owed for a request, and then given.
  void Owe(TimePoint now);
  void Paid(TimePoint now);
  // Bytes of an answer went out.
  void Wrote(TimePoint now) { last_ = now; }
  void End() { ended_ = true; }

  // Between requests: nothing of one read, none waiting for its answer.
  bool Resting() const;
  // At least one request was read whole.
  bool Served() const { return read_ > 0; }
  // A header block begun (or awaited since the accept) that is not in within the time,
  // with no answer owed meanwhile.
  bool HeaderLate(TimePoint now) const;
  // No traffic for the idle time, and no answer owed.
  bool Idle(TimePoint now) const;

 private:
  std::optional<Refusal> Judge(const std::string& head);
  std::optional<Refusal> Refuse(Refusal refusal);

  const ConnectionLimits limits_;
  TimePoint last_;       // the last traffic
  TimePoint headStart_;  // when the header block in progress began to count
  std::string head_;     // the header block read so far
  int64_t bodyLeft_ = 0;
  int64_t read_ = 0;  // requests read whole
  int64_t paid_ = 0;
  int owed_ = 0;
  bool inHead_ = true;  // a header block's time counts (from the accept for the first)
  bool begun_ = false;  // bytes of the next request are in
  bool ended_ = false;
};

// The connection slots of every listener, by peer address. Any thread.
class ConnectionSlots {
 public:
  using Id = uint64_t;
  enum class State { Fresh, Busy, Resting };  // Fresh: nothing read yet
  // Closes the connection that lost its slot. Runs under the table's lock, so it only
  // posts the close to the connection's own thread.
  using Evict = std::function<void()>;
  struct Admission {
    Id id = 0;             // 0: refused
    const char* refusal = nullptr;  // why, when refused
    bool evicted = false;  // another connection gave up its slot
  };

  ConnectionSlots(int maxConnections, int maxPerAddress);

  Admission Admit(const std::string& address, TimePoint now, Evict evict);
  // A connection's state changed at `now`.
  void Set(Id id, State state, TimePoint now);
  // The slot is free; nothing for an id that lost it already.
  void Release(Id id);

  int Open() const;
  int OpenFrom(const std::string& address) const;

 private:
  // Resting before Fresh, then the longest first.
  using Ranked = std::tuple<int, TimePoint, Id>;
  struct Entry {
    std::string address;
    State state;
    TimePoint since;
    Evict evict;
  };
  static std::optional<Ranked> RankOf(Id id, const Entry& e);
  // The connection to give up its slot, of one address or of all (null); 0 for none. The
  // ranking is looked for only here, with every slot taken, so that the changes of state
  // that every request makes stay cheap under the lock all listeners share.
  Id SpareLocked(const std::string* address) const;
  void Remove(Id id);
  void EvictLocked(Id id);

  const int max_;
  const int maxPerAddress_;
  mutable std::mutex mutex_;
  Id next_ = 1;
  std::unordered_map<Id, Entry> entries_;
  std::unordered_map<std::string, int> byAddress_;  // open connections
};

}  // namespace sandbox
