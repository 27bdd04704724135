#pragma once
// The server's storage behind one interface, with two back ends: SqliteStore, one file
// owned by one process (the default), and PgStore (server/PgStore.h), PostgreSQL shared
// by any number of instances. Every value goes in through bound parameters. Counted
// things change in one statement or one transaction that cannot interleave with another
// instance's: TakeQuestion, TakeVideo, ClaimPlay, MoveOrder, LockUser.
//
// SqliteStore: users and tokens, device records, daily counters and question counts,
// rewarded plays with their events, orders, payment notices and subscriptions, WeChat
// codes, sessions and grants, and event records in one file (WAL, exclusive to this
// process); statements are prepared once and kept. Answer slots, the state of cut
// answers and recent registrations live minutes and are kept in memory only.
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

#include "server/SpinLock.h"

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

// A recursive SpinLock: the store's work under it is short.
class StoreLock {
 public:
  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    mutex_.lock();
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
  SpinLock mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // only the owner touches it
};

class Store {
 public:
  // The back end that `location` names: a PostgreSQL URL ("postgresql://USER@HOST:PORT/DB"
  // or "postgres://...") or libpq connection string ("host=... dbname=..."), else the path
  // of an SQLite file. Migrates the schema. Throws StoreError.
  static std::unique_ptr<Store> Open(const std::string& location);
  static bool IsPostgres(const std::string& location);

  Store() = default;
  virtual ~Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // True when other processes share the store: nothing may then be kept in memory
  // across requests, and an event may reach another instance.
  virtual bool Shared() const = 0;
  // The schema version the store is at.
  virtual int SchemaVersion() = 0;

  // One write transaction around several statements of one request, on this thread.
  class Transaction {
   public:
    explicit Transaction(Store& store) : store_(store) { store_.Begin(); }
    ~Transaction() {
      if (!done_) store_.Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
      store_.Commit();
      done_ = true;
    }

   private:
    Store& store_;
    bool done_ = false;
  };

  // Runs `work` in a write transaction and returns once that is committed; one that
  // throws is undone and its exception rethrown here. Throws StoreError when the commit
  // fails. Not inside a Transaction.
  virtual void Committed(const std::function<void()>& work) = 0;

  // Holds `name` against every other transaction that names it, on any instance, until
  // this thread's transaction ends: for steps that look before they write. Inside a
  // Transaction.
  virtual void LockName(const std::string& name) = 0;

  // Users and devices.
  virtual std::optional<UserRow> FindUser(const std::string& userid) = 0;
  // The user as committed, its row held against other writers until this thread's
  // transaction ends. Inside a Transaction.
  virtual std::optional<UserRow> LockUser(const std::string& userid) = 0;
  virtual std::optional<UserRow> FindUserByDevice(const std::string& deviceId) = 0;
  virtual std::optional<UserRow> FindUserByOpenid(const std::string& openid) = 0;
  virtual void InsertUser(const UserRow& user) = 0;
  virtual void SetToken(const std::string& userid, const std::string& token) = 0;
  virtual void SetLastLogin(const std::string& userid, int64_t when) = 0;
  virtual void SaveDevice(const std::string& userid, const std::string& deviceId, const std::string& fieldsJson,
                          int64_t when) = 0;
  virtual int CountDevices(const std::string& userid) = 0;
  virtual void BindWeixin(const std::string& userid, const std::string& openid, const std::string& unionid,
                          const std::string& nickname, const std::string& headurl) = 0;
  virtual void SetMembership(const std::string& userid, int userType, const std::string& endDay, int status) = 0;
  // Ends a membership that lapsed with `endDay`, unless it has since been extended.
  virtual void EndMembership(const std::string& userid, const std::string& endDay) = 0;
  // Deletes the user and the devices linked to it; false when there was no such user.
  // What the user did (counters, plays, orders, events) stays as the record of it.
  virtual bool DeleteUser(const std::string& userid) = 0;

  // Registrations by device id and the request's own time.
  virtual std::optional<RegistrationRow> FindRegistration(const std::string& deviceId, const std::string& requestTime,
                                                          int64_t since) = 0;
  virtual void RememberRegistration(const std::string& deviceId, const std::string& requestTime,
                                    const RegistrationRow& row) = 0;

  // Daily counters, keyed by the local day.
  virtual DailyRow Daily(const std::string& userid, const std::string& day) = 0;
  virtual void AddDaily(const std::string& userid, const std::string& day, const DailyRow& delta) = 0;
  // Counts one question, and for a non-member one of the day's `freeQuestions` plus
  // bonus, if one is left: the counters after it, or nothing when none was left.
  virtual std::optional<DailyRow> TakeQuestion(const std::string& userid, const std::string& day, int freeQuestions,
                                               bool member) = 0;
  // Counts one rewarded video with its `bonus` questions if fewer than `maxVideos` were
  // claimed today: the counters after it, or nothing.
  virtual std::optional<DailyRow> TakeVideo(const std::string& userid, const std::string& day, int maxVideos,
                                            int bonus) = 0;

  // Answer slots and the conversations they continue.
  virtual void InsertSlot(const SlotRow& slot) = 0;
  // Opens the slot, unless the same request (same user and request id, for the same chat
  // and position) opened one at `since` or later: then that slot, as it is. A slot without
  // a request id is never a repeat.
  virtual SlotRow OpenSlot(const SlotRow& slot, int64_t since) = 0;
  virtual std::optional<SlotRow> FindSlot(const std::string& skey) = 0;
  // Marks an unused slot used; false when it was used already.
  virtual bool UseSlot(const std::string& skey) = 0;
  virtual std::optional<ConversationRow> FindConversation(const std::string& userid, const std::string& chatId,
                                                          const std::string& position) = 0;
  virtual void SaveConversation(const std::string& userid, const std::string& chatId, const std::string& position,
                                const ConversationRow& row, int64_t when) = 0;

  // Rewarded plays.
  virtual void InsertPlay(const PlayRow& play) = 0;
  virtual std::optional<PlayRow> FindPlay(const std::string& skey) = 0;
  virtual void MarkPlay(const std::string& skey, bool clicked, bool verified) = 0;
  // Marks an unclaimed play claimed; false when it was claimed already.
  virtual bool ClaimPlay(const std::string& skey) = 0;
  virtual void AddRewardEvent(const std::string& skey, const std::string& userid, const std::string& event,
                              const std::string& detailJson, int64_t when) = 0;
  virtual int CountRewardEvents(const std::string& skey) = 0;

  // Orders and subscriptions.
  virtual void InsertOrder(const OrderRow& order) = 0;
  virtual std::optional<OrderRow> FindOrder(const std::string& outTradeNo) = 0;
  virtual std::optional<OrderRow> FindOrderByPrepay(const std::string& prepayId) = 0;
  // Moves an order from `from` to `to`; false when it was not in `from`.
  virtual bool MoveOrder(const std::string& outTradeNo, const std::string& from, const std::string& to) = 0;
  virtual void AddSubscription(const std::string& userid, const std::string& planId, const std::string& planTitle,
                               const std::string& endDay, int64_t when) = 0;
  virtual std::vector<SubscriptionRow> RecentSubscriptions(int limit) = 0;

  // WeChat grants issued by the open-platform stand-in; false when the code has one.
  virtual bool InsertWxGrant(const WxGrantRow& grant) = 0;
  virtual std::optional<WxGrantRow> FindWxGrantByCode(const std::string& code) = 0;
  virtual std::optional<WxGrantRow> FindWxGrantByToken(const std::string& accessToken) = 0;
  // Codes issued on the stand-in's consent sheet; a grant made from one marks it used.
  virtual void InsertWxCode(const WxCodeRow& code) = 0;
  virtual std::optional<WxCodeRow> FindWxCode(const std::string& code) = 0;
  // True when the account ever agreed to the app on the consent sheet.
  virtual bool HasWxConsent(const std::string& account, const std::string& appid) = 0;
  virtual void InsertWxSession(const WxSessionRow& session) = 0;
  virtual std::optional<WxSessionRow> FindWxSession(const std::string& session) = 0;

  // WeChat Pay notices taken; false when that transaction's notice was taken already.
  virtual bool InsertPayNotice(const PayNoticeRow& notice) = 0;
  virtual std::optional<PayNoticeRow> FindPayNotice(const std::string& transactionId) = 0;

  // Event records (ad events, moderation failures, refreshes).
  virtual void AddEvent(const std::string& userid, const std::string& path, const std::string& type,
                        const std::string& detailJson, int64_t when) = 0;
  virtual int CountEvents(const std::string& userid, const std::string& path) = 0;

 protected:
  // A Transaction's steps, on the calling thread.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
};

// One SQLite file, opened by this process alone.
class SqliteStore final : public Store {
 public:
  // Opens (creating when needed) the database file. Throws StoreError.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;

  bool Shared() const override { return false; }
  int SchemaVersion() override;
  // Work that other threads hand in meanwhile shares the transaction, so a busy store
  // commits (and writes its log) far less often than once per request. Each piece of
  // work sees what the work before it wrote; one that throws is undone alone.
  void Committed(const std::function<void()>& work) override;

  // The transaction holds the store's lock, which is every name's.
  void LockName(const std::string&) override {}
  std::optional<UserRow> FindUser(const std::string& userid) override;
  std::optional<UserRow> LockUser(const std::string& userid) override;
  std::optional<UserRow> FindUserByDevice(const std::string& deviceId) override;
  std::optional<UserRow> FindUserByOpenid(const std::string& openid) override;
  void InsertUser(const UserRow& user) override;
  void SetToken(const std::string& userid, const std::string& token) override;
  void SetLastLogin(const std::string& userid, int64_t when) override;
  void SaveDevice(const std::string& userid, const std::string& deviceId, const std::string& fieldsJson,
                  int64_t when) override;
  int CountDevices(const std::string& userid) override;
  void BindWeixin(const std::string& userid, const std::string& openid, const std::string& unionid,
                  const std::string& nickname, const std::string& headurl) override;
  void SetMembership(const std::string& userid, int userType, const std::string& endDay, int status) override;
  void EndMembership(const std::string& userid, const std::string& endDay) override;
  bool DeleteUser(const std::string& userid) override;

  std::optional<RegistrationRow> FindRegistration(const std::string& deviceId, const std::string& requestTime,
                                                  int64_t since) override;
  void RememberRegistration(const std::string& deviceId, const std::string& requestTime,
                            const RegistrationRow& row) override;

  DailyRow Daily(const std::string& userid, const std::string& day) override;
  void AddDaily(const std::string& userid, const std::string& day, const DailyRow& delta) override;
  std::optional<DailyRow> TakeQuestion(const std::string& userid, const std::string& day, int freeQuestions,
                                       bool member) override;
  std::optional<DailyRow> TakeVideo(const std::string& userid, const std::string& day, int maxVideos,
                                    int bonus) override;

  void InsertSlot(const SlotRow& slot) override;
  SlotRow OpenSlot(const SlotRow& slot, int64_t since) override;
  std::optional<SlotRow> FindSlot(const std::string& skey) override;
  bool UseSlot(const std::string& skey) override;
  std::optional<ConversationRow> FindConversation(const std::string& userid, const std::string& chatId,
                                                  const std::string& position) override;
  void SaveConversation(const std::string& userid, const std::string& chatId, const std::string& position,
                        const ConversationRow& row, int64_t when) override;

  void InsertPlay(const PlayRow& play) override;
  std::optional<PlayRow> FindPlay(const std::string& skey) override;
  void MarkPlay(const std::string& skey, bool clicked, bool verified) override;
  bool ClaimPlay(const std::string& skey) override;
  void AddRewardEvent(const std::string& skey, const std::string& userid, const std::string& event,
                      const std::string& detailJson, int64_t when) override;
  int CountRewardEvents(const std::string& skey) override;

  void InsertOrder(const OrderRow& order) override;
  std::optional<OrderRow> FindOrder(const std::string& outTradeNo) override;
  std::optional<OrderRow> FindOrderByPrepay(const std::string& prepayId) override;
  bool MoveOrder(const std::string& outTradeNo, const std::string& from, const std::string& to) override;
  void AddSubscription(const std::string& userid, const std::string& planId, const std::string& planTitle,
                       const std::string& endDay, int64_t when) override;
  std::vector<SubscriptionRow> RecentSubscriptions(int limit) override;

  bool InsertWxGrant(const WxGrantRow& grant) override;
  std::optional<WxGrantRow> FindWxGrantByCode(const std::string& code) override;
  std::optional<WxGrantRow> FindWxGrantByToken(const std::string& accessToken) override;
  void InsertWxCode(const WxCodeRow& code) override;
  std::optional<WxCodeRow> FindWxCode(const std::string& code) override;
  bool HasWxConsent(const std::string& account, const std::string& appid) override;
  void InsertWxSession(const WxSessionRow& session) override;
  std::optional<WxSessionRow> FindWxSession(const std::string& session) override;

  bool InsertPayNotice(const PayNoticeRow& notice) override;
  std::optional<PayNoticeRow> FindPayNotice(const std::string& transactionId) override;

  void AddEvent(const std::string& userid, const std::string& path, const std::string& type,
                const std::string& detailJson, int64_t when) override;
  int CountEvents(const std::string& userid, const std::string& path) override;

 protected:
  void Begin() override;
  void Commit() override;
  void Rollback() override;

 private:
  class Statement;
  class WalFlusher;
  struct Job;
  void RunJobs(const std::vector<Job*>& jobs);
  static int OnCommit(void* store, sqlite3* db, const char* name, int frames);
  Statement& Prepare(const char* sql);
  void Exec(const char* sql);
  void Migrate();
  // Under the lock: true while this thread's transaction is open.
  bool InOwnTransaction() const { return mutex_.HeldByMe() && inTransaction_; }
  std::optional<UserRow> ReadUser(const std::string& userid);
  void ForgetUser(const std::string& userid);
  DailyRow ReadDaily(const std::string& key, const std::string& userid, const std::string& day);
  void InsertSlotLocked(const SlotRow& slot);  // under slotsMutex_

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
  std::atomic<bool> running_{false};  // changed under jobsMutex_

  SpinLock slotsMutex_;
  std::unordered_map<std::string, SlotRow> slots_;
  std::unordered_map<std::string, std::string> slotRequests_;  // user and request id -> skey
  SpinLock conversationsMutex_;
  std::unordered_map<std::string, ConversationRow> conversations_;
  SpinLock registrationsMutex_;
  std::unordered_map<std::string, RegistrationRow> registrations_;  // device and request time
};

}  // namespace sandbox
