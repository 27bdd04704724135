#pragma once
// The app server's endpoint addresses: base address + "v1/" + a three-character path.
// The base is the release address in a Release build and the debug address otherwise;
// the table is made the first time it is used and keeps those addresses for the run.
#include <string>

class SAccount {
 public:
  static const std::string& requestGameConfigurationSheet();
  static const std::string& record();
  static const std::string& refreshOnlineTime();
  static const std::string& failKeyword();
  static const std::string& postUserInfoRegister();
  static const std::string& postUserInfoLogin();
  static const std::string& WeixinUpdate();
  // The signed moderation query of one check (the secret stays on the server).
  static const std::string& moderationTicket();
  static const std::string& rewardVideoFirst();
  static const std::string& rewardVideoClick();
  static const std::string& rewardVideoOnReward();
  static const std::string& rewardVideoCheck();
  static const std::string& FailReward();
  static const std::string& subsConfig();
  static const std::string& UserSubs();
  static const std::string& postQuerySubscribe();
  static const std::string& subscribeClose();
  static const std::string& subscribeHistory();
  static const std::string& preAnswer();
  static const std::string& answer();
  static const std::string& CheckAdult();
  static const std::string& UserDel();
  // No caller; these end in "?verifyinfo=".
  static const std::string& postUserInfoWithDraw();
  static const std::string& requestGameData();
  static const std::string& requestTXConfigSheet();
  static const std::string& withDrawal();
  static const std::string& getTXData();
  static const std::string& getSelfTXData();
  static const std::string& save();
  static const std::string& getJBPData();
  static const std::string& normalDoSign();
  static const std::string& GetSignData();
  static const std::string& GetWalkThrough();
  static const std::string& GuideSkip();
  static const std::string& WithDrawlQuery();

  // The base address the table was made with.
  static const std::string& BaseUri();

  // The calls that spend or grant something on the server: the answer, the order, the
  // reward claim and the WeChat binding. The request engine sends each of them once,
  // whatever retry count the caller names: a second send could be taken as a second call.
  static bool IsSentOnce(const std::string& url);
  // The transfer time-out of a call in seconds, 0 for the HTTP client's own. The answer
  // call may take as long as the chat's watchdog waits for it, and a little longer, so
  // that the watchdog, not the client, ends a slow answer.
  static double TransferTimeoutOf(const std::string& url);
  static constexpr double kAnswerTransferTimeout = 70;
  // Tests: make the table again on next use.
  static void Reset();
};
