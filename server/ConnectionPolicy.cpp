#include "server/ConnectionPolicy.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>

#include "server/SandboxConfig.h"

namespace sandbox {

ConnectionLimits ConnectionLimits::From(const SandboxConfig& config) {
  ConnectionLimits l;
  auto at = [&](const char* name, int64_t fallback, int64_t low, int64_t high) {
    return std::clamp<int64_t>(config.Int(std::string("/limits/") + name, static_cast<int>(fallback)), low, high);
  };
  l.maxBodyBytes = at("max_body_bytes", l.maxBodyBytes, 1024, int64_t{1} << 30);
  l.maxModerationBodyBytes = at("max_moderation_body_bytes", l.maxModerationBodyBytes, 1024, int64_t{1} << 30);
  l.maxHeaderBytes = at("max_header_bytes", l.maxHeaderBytes, 1024, 1 << 20);
  l.headerSeconds = static_cast<int>(at("header_seconds", l.headerSeconds, 1, 3600));
  l.idleSeconds = static_cast<int>(at("idle_seconds", l.idleSeconds, 1, 86400));
  l.maxConnections = static_cast<int>(at("max_connections", l.maxConnections, 1, 1000000));
  // Below the file-handle limit, with room for the database, the logs, the listeners and
  // the refusals still being read.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur > 1024) {
    l.maxConnections = static_cast<int>(
        std::min<int64_t>(l.maxConnections, static_cast<int64_t>(files.rlim_cur) - 128 - kLingeringRefusals));
  }
  const int share = std::max(1, l.maxConnections / 4);
  l.maxPerAddress = static_cast<int>(std::clamp<int64_t>(config.Int("/limits/max_connections_per_address", share), 1,
                                                         l.maxConnections));
  return l;
}

namespace {

// The value of a header in a header block, or nothing ("name" in lower case).
std::optional<std::string> HeaderValue(const std::string& head, std::string_view name) {
  size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const size_t start = at + 2;
    const size_t end = head.find("\r\n", start);
    const std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon == name.size()) {
      bool same = true;
      for (size_t i = 0; i < colon && same; ++i)
        same = std::tolower(static_cast<unsigned char>(line[i])) == name[i];
      if (same) {
        size_t b = colon + 1, e = line.size();
        while (b < e && (line[b] == ' ' || line[b] == '\t')) ++b;
        while (e > b && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
        return line.substr(b, e - b);
      }
    }
    at = end;
  }
  return std::nullopt;
}

constexpr RequestStream::Refusal kHeaderTooLarge{431, "Request Header Fields Too Large", "header too large\n"};

}  // namespace

RequestStream::RequestStream(const ConnectionLimits& limits, TimePoint accepted)
    : limits_(limits), last_(accepted), headStart_(accepted) {}

std::optional<RequestStream::Refusal> RequestStream::Feed(std::string_view data, TimePoint now) {
  if (ended_) return std::nullopt;
  last_ = now;
  size_t i = 0;
  while (i < data.size()) {
    if (bodyLeft_ > 0) {
      const size_t take = static_cast<size_t>(std::min<int64_t>(bodyLeft_, static_cast<int64_t>(data.size() - i)));
      bodyLeft_ -= static_cast<int64_t>(take);
      i += take;
      if (bodyLeft_ == 0) ++read_;
      continue;
    }
    // Any byte between requests begins the next one's header time, blank lines too.
    if (!inHead_) {
      inHead_ = true;
      headStart_ = now;
    }
    begun_ = true;
    // Blank lines before a request are allowed.
    while (head_.empty() && i < data.size() && (data[i] == '\r' || data[i] == '\n')) ++i;
    if (i >= data.size()) break;
    const size_t before = head_.size();
    head_.append(data.substr(i));
    const size_t end = head_.find("\r\n\r\n", before >= 3 ? before - 3 : 0);
    if (end == std::string::npos) {
      if (static_cast<int64_t>(head_.size()) > limits_.maxHeaderBytes) return Refuse(kHeaderTooLarge);
      break;
    }
    const size_t headLength = end + 4;
    if (static_cast<int64_t>(headLength) > limits_.maxHeaderBytes) return Refuse(kHeaderTooLarge);
    i += headLength - before;
    const std::string head = head_.substr(0, headLength);
    head_.clear();
    inHead_ = false;
    begun_ = false;
    if (auto refusal = Judge(head)) return Refuse(*refusal);
    if (bodyLeft_ == 0) ++read_;
  }
  return std::nullopt;
}

std::optional<RequestStream::Refusal> RequestStream::Refuse(Refusal refusal) {
  ended_ = true;
  head_.clear();
  head_.shrink_to_fit();
  return refusal;
}

std::optional<RequestStream::Refusal> RequestStream::Judge(const std::string& head) {
  const size_t space = head.find(' ');
  const size_t space2 = space == std::string::npos ? std::string::npos : head.find(' ', space + 1);
  const std::string target = space2 == std::string::npos ? std::string() : head.substr(space + 1, space2 - space - 1);
  if (auto coding = HeaderValue(head, "transfer-encoding"); coding && *coding != "identity")
    return Refusal{411, "Length Required", "a body needs a Content-Length\n"};
  int64_t length = 0;
  if (auto text = HeaderValue(head, "content-length")) {
    if (text->empty() || text->size() > 18 || text->find_first_not_of("0123456789") != std::string::npos)
      return Refusal{400, "Bad Request", "bad Content-Length\n"};
    length = std::stoll(*text);
  }
  const bool moderation = target.rfind("/audit/", 0) == 0;
  if (length > (moderation ? limits_.maxModerationBodyBytes : limits_.maxBodyBytes))
    return Refusal{413, "Payload Too Large", "body too large\n"};
  bodyLeft_ = length;
  return std::nullopt;
}

void RequestStream::Owe(TimePoint now) {
  ++owed_;
  last_ = now;
}

void RequestStream::Paid(TimePoint now) {
  if (owed_ > 0) --owed_;
  paid_ = std::min(paid_ + 1, read_);
  last_ = now;
  // A header block that began while the answer was on its way counts from now.
  if (owed_ == 0 && inHead_) headStart_ = std::max(headStart_, now);
}

bool RequestStream::Resting() const {
  return !ended_ && !begun_ && bodyLeft_ == 0 && owed_ == 0 && paid_ >= read_;
}

bool RequestStream::HeaderLate(TimePoint now) const {
  return !ended_ && inHead_ && owed_ == 0 && now - headStart_ >= std::chrono::seconds(limits_.headerSeconds);
}

bool RequestStream::Idle(TimePoint now) const {
  return !ended_ && owed_ == 0 && now - last_ >= std::chrono::seconds(limits_.idleSeconds);
}

ConnectionSlots::ConnectionSlots(int maxConnections, int maxPerAddress)
    : max_(std::max(1, maxConnections)), maxPerAddress_(std::max(1, maxPerAddress)) {}

ConnectionSlots::Admission ConnectionSlots::Admit(const std::string& address, TimePoint now, Evict evict) {
  std::lock_guard lock(mutex_);
  Admission admission;
  if (const auto it = byAddress_.find(address); it != byAddress_.end() && it->second >= maxPerAddress_) {
    const Id spare = SpareLocked(&address);
    if (spare == 0) {
      admission.refusal = "too many connections from this address\n";
      return admission;
    }
    EvictLocked(spare);
    admission.evicted = true;
  } else if (static_cast<int>(entries_.size()) >= max_) {
    const Id spare = SpareLocked(nullptr);
    if (spare == 0) {
      admission.refusal = "too many connections\n";
      return admission;
    }
    EvictLocked(spare);
    admission.evicted = true;
  }
  admission.id = next_++;
  entries_[admission.id] = Entry{address, State::Fresh, now, std::move(evict)};
  ++byAddress_[address];
  return admission;
}

void ConnectionSlots::Set(Id id, State state, TimePoint now) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end() || it->second.state == state) return;
  it->second.state = state;
  it->second.since = now;
}

void ConnectionSlots::Release(Id id) {
  std::lock_guard lock(mutex_);
  Remove(id);
}

int ConnectionSlots::Open() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(entries_.size());
}

int ConnectionSlots::OpenFrom(const std::string& address) const {
  std::lock_guard lock(mutex_);
  const auto it = byAddress_.find(address);
  return it == byAddress_.end() ? 0 : it->second;
}

std::optional<ConnectionSlots::Ranked> ConnectionSlots::RankOf(Id id, const Entry& e) {
  if (e.state == State::Busy) return std::nullopt;
  return Ranked{e.state == State::Resting ? 0 : 1, e.since, id};
}

ConnectionSlots::Id ConnectionSlots::SpareLocked(const std::string* address) const {
  std::optional<Ranked> best;
  for (const auto& [id, e] : entries_) {
    if (address && e.address != *address) continue;
    if (const auto r = RankOf(id, e); r && (!best || *r < *best)) best = r;
  }
  return best ? std::get<2>(*best) : 0;
}

void ConnectionSlots::Remove(Id id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  const auto a = byAddress_.find(it->second.address);
  if (a != byAddress_.end() && --a->second <= 0) byAddress_.erase(a);
  entries_.erase(it);
}

void ConnectionSlots::EvictLocked(Id id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  if (it->second.evict) it->second.evict();
  Remove(id);
}

}  // namespace sandbox
