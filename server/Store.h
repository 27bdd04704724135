#pragma once
// The sandbox's storage: one SQLite file (WAL, exclusive to this process) with users and
// tokens, device records, daily counters and question counts, rewarded plays with their
// events, orders, payment notices and subscriptions, WeChat codes, sessions and grants,
// and event records. Every value goes in through bound parameters; statements are
// prepared once and kept. Answer slots and the state of cut answers live minutes and are
// kept in memory only.
//
// Any thread: every SQL statement runs under the store's lock, and a Transaction holds
// it throughout. Users and daily counters are also kept in memory, as committed, so the
// reads of every request (authorization, allowance) do not wait for that lock; that is
// sound because no other process may open the file.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sandbox {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct UserRow {
  std::string userid;
  std::string token;
  std::string deviceId;
  std::string channel;
  std::string nickname;
  std::string headurl;
  std::string openid;
  std::string unionid;
  int bindWeixin = 0;
  int userType = 0;
  std::string subscribeEndDay;  // "YYYY-MM-DD" or empty
  int subscribeStatus = 0;
  int64_t created = 0;
  int64_t lastLogin = 0;
};

struct DailyRow {
  int freeUsed = 0;   // free questions used
  int bonus = 0;      // questions earned by rewarded videos
  int videos = 0;     // rewarded videos claimed
  int questions = 0;  // questions answered
};

struct SlotRow {
  std::string skey;
  std::string userid;
  std::string chatId;
  std::string chatUser;
  std::string roleId;
  std::string modelId;
  std::string position;
  int tokenLimit = 0;
  int64_t created = 0;
  bool used = false;
  bool blocked = false;
  std::string requestId;  // the app's own id of the request that opened it; may be empty
};

// A registration answered a little while ago: a repeat of the same request (a resend
// after a lost answer) gets the same account and session.
struct RegistrationRow {
  std::string userid;
  std::string token;
  int64_t at = 0;
};

struct ConversationRow {
  std::string topic;   // the question the answer belongs to
  std::string full;    // the whole answer
  int64_t offset = 0;  // bytes of `full` already delivered
};

struct PlayRow {
  std::string skey;
  std::string userid;
  std::string adId;
  int64_t created = 0;
  bool clicked = false;
  bool verified = false;
  bool claimed = false;
};

struct OrderRow {
  std::string outTradeNo;
  std::string userid;
  std::string planId;
  std::string prepayId;
  std::string status;  // "open", "paid", "closed"
  int64_t created = 0;
};

struct SubscriptionRow {
  std::string nickname;
  std::string headurl;
  std::string planTitle;
  int64_t created = 0;
};

struct WxGrantRow {
  std::string code;
  std::string openid;
  std::string unionid;
  std::string accessToken;
  std::string refreshToken;
  int64_t created = 0;
};

// An authorisation code the WeChat stand-in handed out when the user agreed on its sheet.
struct WxCodeRow {
  std::string code;
  std::string account;  // the WeChat account that agreed
  std::string appid;    // the app it agreed to
  int64_t issued = 0;
};

// A WeChat account signed in on a device's WeChat stand-in.
struct WxSessionRow {
  std::string session;
  std::string account;
  int64_t created = 0;
};

// A WeChat Pay notice the app server took, by the provider's transaction id.
struct PayNoticeRow {
  std::string transactionId;
  std::string outTradeNo;
  std::string openid;  // who paid
  int64_t received = 0;
};

// A recursive lock that spins a little before it sleeps: the store's work under it is
// short, and with several listener threads sleeping on every hand-over costs more than
// the work itself.
class StoreLock {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    bool got = false;
    for (int i = 0; i < kSpins && !(got = mutex_.try_lock()); ++i) Relax();
    if (!got) mutex_.lock();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }
  bool try_lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    if (!mutex_.try_lock()) return false;
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }
  // True on the thread that holds the lock.
  bool HeldByMe() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }

 private:
  static constexpr int kSpins = 200;
  static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // only the owner touches it
};

class Store {
 public:
  // Opens (creating when needed) the database file. Throws StoreError.
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // One write transaction around several statements of one request.
  class Transaction {
   public:
    explicit Transaction(Store& store);
    ~Transaction();  // rolls back unless committed
    void Commit();

   private:
    Store& store_;
    std::unique_lock<StoreLock> lock_;
    bool done_ = false;
  };

  // Runs `work` in a write transaction and returns once that is committed. Work that
  // other threads hand in meanwhile shares the transaction, so a busy store commits
  // (and writes its log) far less often than once per request. Each piece of work sees
  // what the work before it wrote; one that throws is undone alone and its exception
  // rethrown here. Throws StoreError when the commit fails. Not inside a Transaction.
  void Committed(const std::function<void()>& work);

  // Users and devices.
  std::optional<UserRow> FindUser(const std::string& userid);
  std::optional<UserRow> FindUserByDevice(const std::string& deviceId);
  std::optional<UserRow> FindUserByOpenid(const std::string& openid);
  void InsertUser(const UserRow& user);
  void SetToken(const std::string& userid, const std::string& token);
  void SetLastLogin(const std::string& userid, int64_t when);
  void SaveDevice(const std::string& userid, const std::string& deviceId, const std::string& fieldsJson, int64_t when);
  int CountDevices(const std::string& userid);
  void BindWeixin(const std::string& userid, const std::string& openid, const std::string& unionid,
                  const std::string& nickname, const std::string& headurl);
  void SetMembership(const std::string& userid, int userType, const std::string& endDay, int status);
  // Deletes the user and the devices linked to it; false when there was no such user.
  // What the user did (counters, plays, orders, events) stays as the record of it.
  bool DeleteUser(const std::string& userid);

  // Registrations by device id and the request's own time, kept in memory.
  std::optional<RegistrationRow> FindRegistration(const std::string& deviceId, const std::string& requestTime,
                                                  int64_t since);
  void RememberRegistration(const std::string& deviceId, const std::string& requestTime, const RegistrationRow& row);

  // Daily counters, keyed by the local day.
  DailyRow Daily(const std::string& userid, const std::string& day);
  void AddDaily(const std::string& userid, const std::string& day, const DailyRow& delta);

  // Answer slots and the conversations they continue.
  void InsertSlot(const SlotRow& slot);
  // Opens the slot, unless the same request (same user and request id, for the same chat
  // and position) opened one at `since` or later: then that slot, as it is. A slot without
  // a request id is never a repeat.
  SlotRow OpenSlot(const SlotRow& slot, int64_t since);
  std::optional<SlotRow> FindSlot(const std::string& skey);
  // Marks an unused slot used; false when it was used already.
  bool UseSlot(const std::string& skey);
  std::optional<ConversationRow> FindConversation(const std::string& userid, const std::string& chatId,
                                                  const std::string& position);
  void SaveConversation(const std::string& userid, const std::string& chatId, const std::string& position,
                        const ConversationRow& row, int64_t when);

  // Rewarded plays.
  void InsertPlay(const PlayRow& play);
  std::optional<PlayRow> FindPlay(const std::string& skey);
  void MarkPlay(const std::string& skey, bool clicked, bool verified);
  // Marks an unclaimed play claimed; false when it was claimed already.
  bool ClaimPlay(const std::string& skey);
  void AddRewardEvent(const std::string& skey, const std::string& userid, const std::string& event,
                      const std::string& detailJson, int64_t when);
  int CountRewardEvents(const std::string& skey);

  // Orders and subscriptions.
  void InsertOrder(const OrderRow& order);
  std::optional<OrderRow> FindOrder(const std::string& outTradeNo);
  std::optional<OrderRow> FindOrderByPrepay(const std::string& prepayId);
  // Moves an order from `from` to `to`; false when it was not in `from`.
  bool MoveOrder(const std::string& outTradeNo, const std::string& from, const std::string& to);
  void AddSubscription(const std::string& userid, const std::string& planId, const std::string& planTitle,
                       const std::string& endDay, int64_t when);
  std::vector<SubscriptionRow> RecentSubscriptions(int limit);

  // WeChat grants issued by the open-platform stand-in.
  void InsertWxGrant(const WxGrantRow& grant);
  std::optional<WxGrantRow> FindWxGrantByCode(const std::string& code);
  std::optional<WxGrantRow> FindWxGrantByToken(const std::string& accessToken);
  // Codes issued on the stand-in's consent sheet; a grant made from one marks it used.
  void InsertWxCode(const WxCodeRow& code);
  std::optional<WxCodeRow> FindWxCode(const std::string& code);
  // True when the account ever agreed to the app on the consent sheet.
  bool HasWxConsent(const std::string& account, const std::string& appid);
  void InsertWxSession(const WxSessionRow& session);
  std::optional<WxSessionRow> FindWxSession(const std::string& session);

  // WeChat Pay notices taken; false when that transaction's notice was taken already.
  bool InsertPayNotice(const PayNoticeRow& notice);
  std::optional<PayNoticeRow> FindPayNotice(const std::string& transactionId);

  // Event records (ad events, moderation failures, refreshes).
  void AddEvent(const std::string& userid, const std::string& path, const std::string& type,
                const std::string& detailJson, int64_t when);
  int CountEvents(const std::string& userid, const std::string& path);

 private:
  class Statement;
  class WalFlusher;
  struct Job;
  void RunJobs(const std::vector<Job*>& jobs);
  static int OnCommit(void* store, sqlite3* db, const char* name, int frames);
  Statement& Prepare(const char* sql);
  void Exec(const char* sql);
  // Under the lock: true while this thread's transaction is open.
  bool InOwnTransaction() const { return mutex_.HeldByMe() && inTransaction_; }
  std::optional<UserRow> ReadUser(const std::string& userid);
  void ForgetUser(const std::string& userid);
  DailyRow ReadDaily(const std::string& key, const std::string& userid, const std::string& day);
  void InsertSlotLocked(const SlotRow& slot);  // under memoryMutex_

  StoreLock mutex_;
  sqlite3* db_ = nullptr;
  std::map<const char*, std::unique_ptr<Statement>> statements_;
  bool inTransaction_ = false;  // only the lock's owner touches it
  std::unique_ptr<WalFlusher> flusher_;
  int flushedFrames_ = 0;  // under mutex_

  // Committed rows. Filled and changed only under mutex_ as well, so a row read from
  // the file cannot overwrite a newer one; a user that changes is dropped and read again.
  std::shared_mutex cacheMutex_;
  std::unordered_map<std::string, UserRow> users_;
  std::unordered_map<std::string, DailyRow> daily_;
  // Counters written by the open transaction: they become daily_ on commit.
  std::unordered_map<std::string, DailyRow> stagedDaily_;

  // Work waiting for a shared transaction, and whether a thread is running one.
  std::mutex jobsMutex_;
  std::condition_variable jobsDone_;
  std::vector<Job*> jobs_;
  bool running_ = false;

  std::mutex memoryMutex_;  // slots and conversations
  std::unordered_map<std::string, SlotRow> slots_;
  std::unordered_map<std::string, ConversationRow> conversations_;
  std::unordered_map<std::string, std::string> slotRequests_;  // user and request id -> skey
  std::unordered_map<std::string, RegistrationRow> registrations_;  // device and request time
};

}  // namespace sandbox
