#pragma once
// The daily question allowance, shared by every chat screen: questions left today
// (-1: unlimited, a member), the membership type and end day. Set by sign-in, the
// subscription query, the rewarded-video result and every answer.
#include <string>

class CheckChatMgr {
 public:
  static inline int Subscribe_Daily_Num = 0;
  static inline int user_type = 0;
  static inline std::string subscribe_end_day;

  // May the user ask now: questions left, or rewarded videos left to earn more. While a
  // payment result awaits confirmation the membership is asked for again on the way.
  static bool InternalCheckChat();
  static bool CheckChat_Daily_Num() { return InternalCheckChat(); }
  // Questions left today, or unlimited.
  static bool CheckChatSubscribe_Daily_Num() { return Subscribe_Daily_Num > 0 || Subscribe_Daily_Num == -1; }

  static void Reset();
};

namespace ZarnGame {
// Installs the chat engine's side of the app shell's seams (the membership answer sets the
// allowance). The start-up calls it once.
void InstallChatHandOvers();
}  // namespace ZarnGame
