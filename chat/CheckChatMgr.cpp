/*
 * Decides whether a question may be asked from one shared set of static values, which a membership
 * message overwrites and a reset clears. Both checks look at the allowance first and start a
 * payment query only when it is used up.
 */
#include "chat/CheckChatMgr.h"

#include <algorithm>

#include "app/Global.h"
#include "app/Events.h"
#include "app/MessageManager.h"
#include "net/PayConfirm.h"
#include "support/Singletons.h"

bool CheckChatMgr::InternalCheckChat() {
  if (CheckChatSubscribe_Daily_Num()) return true;
  // The allowance is not read again after this, so questions gained through the query count from
  // the next call.
  if (Global::isA) PayConfirm::Inst()->AskAgain();
  return Global::rewardRedCount > 0;
}

std::string CheckChatMgr::ComputeValueText() {
  if (user_type != 0 || Subscribe_Daily_Num == -1) return "算力值:9999+";
  // A count of 3 shows 150; the max shows any other negative count as 0.
  return "算力值:" + std::to_string(std::max(Subscribe_Daily_Num, 0) * 50);
}

bool CheckChatMgr::AwaitingPayment() {
  if (CheckChatSubscribe_Daily_Num() || !Global::isA) return false;
  PayConfirm::Inst()->AskAgain();
  return true;
}

void CheckChatMgr::Reset() {
  Subscribe_Daily_Num = 0;
  user_type = 0;
  subscribe_end_day.clear();
}

namespace ZarnGame {
void InstallChatListeners() {
  // Static, so a second call hands Resubscribe the same subscription instead of a new one.
  static Message::Subscription membership;
  Message::MessageManager::Inst()->Resubscribe<MembershipChanged>(membership, [](const MembershipChanged& state) {
    CheckChatMgr::Subscribe_Daily_Num = state.questionsLeft;
    CheckChatMgr::user_type = state.userType;
    CheckChatMgr::subscribe_end_day = state.endDay;
  });
}
}  // namespace ZarnGame

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { CheckChatMgr::Reset(); });
}  // namespace
