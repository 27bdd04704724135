#include "chat/CheckChatMgr.h"

#include "app/Global.h"
#include "app/MessageManager.h"
#include "net/RequestWeb.h"
#include "support/Singletons.h"

bool CheckChatMgr::InternalCheckChat() {
  if (CheckChatSubscribe_Daily_Num()) return true;
  if (Global::isA) RequestWeb::RequestQuerySubscribe();
  return Global::rewardRedCount > 0;
}

void CheckChatMgr::Reset() {
  Subscribe_Daily_Num = 0;
  user_type = 0;
  subscribe_end_day.clear();
}

namespace ZarnGame {
void InstallChatListeners() {
  static const Message::MsgCallback onMembership = Message::MakeCallback([](const Message::MsgArgs& args) {
    if (args.size() < 3) return;
    const int* daily = std::any_cast<int>(&args[0]);
    const int* type = std::any_cast<int>(&args[1]);
    const std::string* endDay = std::any_cast<std::string>(&args[2]);
    if (!daily || !type || !endDay) return;
    CheckChatMgr::Subscribe_Daily_Num = *daily;
    CheckChatMgr::user_type = *type;
    CheckChatMgr::subscribe_end_day = *endDay;
  });
  auto* bus = Message::MessageManager::Inst();
  bus->RemoveListener(EventMsgID::MEMBERSHIP_CHANGED, onMembership);
  bus->AddListener(EventMsgID::MEMBERSHIP_CHANGED, onMembership);
}
}  // namespace ZarnGame

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { CheckChatMgr::Reset(); });
}  // namespace
