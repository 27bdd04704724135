#include "chat/CheckChatMgr.h"

#include "app/Global.h"
#include "app/HandOver.h"
#include "net/RequestWeb.h"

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
void InstallChatHandOvers() {
  HandOver::SetMembershipApplier([](int subscribeDailyNum, int userType, const std::string& subscribeEndDay) {
    CheckChatMgr::Subscribe_Daily_Num = subscribeDailyNum;
    CheckChatMgr::user_type = userType;
    CheckChatMgr::subscribe_end_day = subscribeEndDay;
  });
}
}  // namespace ZarnGame
