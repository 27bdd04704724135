#pragma once
// The daily question allowance, shared by every chat screen: questions left today
// (-1: unlimited, a member), the membership type and end day. Set by sign-in, the
// subscription query, the rewarded-video result and every answer.
#include <string>

class CheckChatMgr {
 public:
  // The day's allowance: written by sign-in, the question exchange (from each answer) and
  // the membership news of the server layer; read by the allowance check and the screens.
  static inline int Subscribe_Daily_Num = 0;
  static inline int user_type = 0;
  static inline std::string subscribe_end_day;

  // May the user ask now: questions left, or rewarded videos left to earn more. While a
  // payment result awaits confirmation the membership is asked for again on the way.
  static bool InternalCheckChat();
  static bool CheckChat_Daily_Num() { return InternalCheckChat(); }
  // No questions left while a paid order awaits the server's word: the order is asked
  // about again, and the question waits for the answer rather than selling the plan twice.
  static bool AwaitingPayment();
  // Questions left today, or unlimited.
  static bool CheckChatSubscribe_Daily_Num() { return Subscribe_Daily_Num > 0 || Subscribe_Daily_Num == -1; }

  // The compute value the user's card shows (settings and membership screens alike):
  // "算力值:9999+" for a member, else 50 for each question left today.
  static std::string ComputeValueText();

  static void Reset();
};

namespace ZarnGame {
// The chat engine listens for news from the server layer: a membership answer
// (MEMBERSHIP_CHANGED) sets the allowance. The start-up calls it once; again is harmless.
void InstallChatListeners();
}  // namespace ZarnGame
