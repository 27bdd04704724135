#pragma once
// The store on PostgreSQL (libpq), shared by every instance that names the same
// database: nothing is kept in memory between requests. Each statement runs on a
// connection from a pool; a Transaction keeps one connection for its thread until it
// ends. Counters and state changes are single conditional statements (UPDATE ... WHERE
// ... RETURNING) or hold the row (SELECT ... FOR UPDATE), so instances never lose or
// double a count. The schema is migrated at start under an advisory lock: instances
// that start together migrate once.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/Store.h"

namespace sandbox {

class PgStore final : public Store {
 public:
  // `conninfo`: a postgresql:// URL or a libpq connection string. Connects, migrates;
  // throws StoreError.
  explicit PgStore(const std::string& conninfo);
  ~PgStore() override;

  bool Shared() const override { return true; }
  int SchemaVersion() override;
  // Retried a few times when PostgreSQL gives up the transaction for a deadlock or a
  // serialization failure.
  void Committed(const std::function<void()>& work) override;

  void LockName(const std::string& name) override;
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
  struct Connection;
  class Rows;
  class Lease;
  using Params = std::vector<std::string>;

  std::unique_ptr<Connection> Connect();
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> connection);
  // This thread's transaction's connection, or null.
  Connection* Held();
  Rows Run(const char* sql, const Params& params);
  // Rows changed by a statement without RETURNING.
  int Change(const char* sql, const Params& params);
  void Migrate();
  // Now and then, rows that live minutes (slots, registrations) older than `before` go.
  void Sweep(int64_t before);

  const std::string conninfo_;
  std::mutex poolMutex_;
  std::condition_variable poolFree_;
  std::vector<std::unique_ptr<Connection>> idle_;
  int open_ = 0;  // connections made and not yet closed, under poolMutex_

  std::mutex heldMutex_;
  std::unordered_map<std::thread::id, std::unique_ptr<Connection>> held_;

  std::atomic<unsigned> writes_{0};
};

}  // namespace sandbox
