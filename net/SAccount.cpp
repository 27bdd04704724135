/*
 * Builds the table of server addresses on first use and answers questions about a given address.
 * The accessors, BaseUri, IsSentOnce and TransferTimeoutOf go through T(), which returns the table
 * in Holder() or makes it from the project identifiers and the build type. A build type changed
 * after that has no effect until Reset drops the table, which also ends the strings that the
 * accessors returned by reference.
 */
#include "net/SAccount.h"

#include <memory>

#include "app/GameConfig.h"
#include "app/Global.h"
#include "net/ProjectID.h"
#include "support/Log.h"
#include "support/Singletons.h"

namespace {

// The field names must match the accessor names, because ZARN_ENDPOINT uses one name for both.
struct Table {
  std::string base;
  std::string requestGameConfigurationSheet, record, refreshOnlineTime, failKeyword, postUserInfoRegister,
      postUserInfoLogin, WeixinUpdate, moderationTicket, rewardVideoFirst, rewardVideoClick, rewardVideoOnReward, rewardVideoCheck,
      FailReward, subsConfig, UserSubs, postQuerySubscribe, subscribeClose, subscribeHistory, preAnswer, answer,
      CheckAdult, UserDel, postUserInfoWithDraw, requestGameData, requestTXConfigSheet, withDrawal, getTXData,
      getSelfTXData, save, getJBPData, normalDoSign, GetSignData, GetWalkThrough, GuideSkip, WithDrawlQuery;
};

// A null pointer means "not built yet". The function-local static exists from the first call on,
// so the table can be used from other files' static initializers.
std::unique_ptr<Table>& Holder() {
  static std::unique_ptr<Table> table;
  return table;
}

// Without project identifiers the base stays empty and the addresses are bare paths such as
// "v1/vxd"; the table is kept all the same, so the error is logged once and not on each call.
const Table& T() {
  auto& t = Holder();
  if (t) return *t;
  t = std::make_unique<Table>();
  const ZarnGame::ProjectID* id = ZarnGame::ProjectIDUtil::GetProjectID();
  if (!id) {
    ZarnGame::Log::E("SAccount: no project identifiers; the server addresses are empty");
  } else {
    t->base =
        Global::DevolopType == static_cast<int>(ZarnGame::DevelopType::Release) ? id->ReleaseUri() : id->DebugUri();
  }
  const std::string v1 = t->base + "v1/";
  auto path = [&](const char* p) { return v1 + p; };
  // The caller appends the value: "XCz" becomes "v1/XCz?verifyinfo=" after the base.
  auto query = [&](const char* p) { return v1 + p + "?verifyinfo="; };
  t->requestGameConfigurationSheet = path("vxd");
  t->record = path("QAV");
  t->refreshOnlineTime = path("KYJ");
  t->failKeyword = path("QAA");
  t->postUserInfoRegister = path("DGG");
  t->postUserInfoLogin = path("DSA");
  t->WeixinUpdate = path("egw");
  t->moderationTicket = path("MDT");
  t->rewardVideoFirst = path("5YH");
  t->rewardVideoClick = path("BGQ");
  t->rewardVideoOnReward = path("QW1");
  t->rewardVideoCheck = path("XVX");
  t->FailReward = path("rew");
  t->subsConfig = path("bbc");
  t->UserSubs = path("IgT");
  t->postQuerySubscribe = path("OIU");
  t->subscribeClose = path("fas");
  t->subscribeHistory = path("VVA");
  t->preAnswer = path("REQ");
  t->answer = path("VEQ");
  t->CheckAdult = path("jkl");
  t->UserDel = path("udl");
  t->postUserInfoWithDraw = query("XCz");
  t->requestGameData = query("rwq");
  t->requestTXConfigSheet = query("wqf");
  t->withDrawal = query("DDV");
  t->getTXData = query("BNW");
  t->getSelfTXData = query("VXZ");
  t->save = query("NMJ");
  t->getJBPData = query("NUI");
  t->normalDoSign = query("gn5");
  t->GetSignData = query("egw");
  t->GetWalkThrough = query("hr4");
  t->GuideSkip = query("VEQ");
  t->WithDrawlQuery = query("htf");
  return *t;
}

}  // namespace

// A new endpoint takes four edits: the declaration in the class, the field in Table, its path in
// T() and a line here. A forgotten path would yield an empty address.
#define ZARN_ENDPOINT(name) \
  const std::string& SAccount::name() { return T().name; }
ZARN_ENDPOINT(requestGameConfigurationSheet)
ZARN_ENDPOINT(record)
ZARN_ENDPOINT(refreshOnlineTime)
ZARN_ENDPOINT(failKeyword)
ZARN_ENDPOINT(postUserInfoRegister)
ZARN_ENDPOINT(postUserInfoLogin)
ZARN_ENDPOINT(WeixinUpdate)
ZARN_ENDPOINT(moderationTicket)
ZARN_ENDPOINT(rewardVideoFirst)
ZARN_ENDPOINT(rewardVideoClick)
ZARN_ENDPOINT(rewardVideoOnReward)
ZARN_ENDPOINT(rewardVideoCheck)
ZARN_ENDPOINT(FailReward)
ZARN_ENDPOINT(subsConfig)
ZARN_ENDPOINT(UserSubs)
ZARN_ENDPOINT(postQuerySubscribe)
ZARN_ENDPOINT(subscribeClose)
ZARN_ENDPOINT(subscribeHistory)
ZARN_ENDPOINT(preAnswer)
ZARN_ENDPOINT(answer)
ZARN_ENDPOINT(CheckAdult)
ZARN_ENDPOINT(UserDel)
ZARN_ENDPOINT(postUserInfoWithDraw)
ZARN_ENDPOINT(requestGameData)
ZARN_ENDPOINT(requestTXConfigSheet)
ZARN_ENDPOINT(withDrawal)
ZARN_ENDPOINT(getTXData)
ZARN_ENDPOINT(getSelfTXData)
ZARN_ENDPOINT(save)
ZARN_ENDPOINT(getJBPData)
ZARN_ENDPOINT(normalDoSign)
ZARN_ENDPOINT(GetSignData)
ZARN_ENDPOINT(GetWalkThrough)
ZARN_ENDPOINT(GuideSkip)
ZARN_ENDPOINT(WithDrawlQuery)
#undef ZARN_ENDPOINT

const std::string& SAccount::BaseUri() { return T().base; }

// Compares whole addresses, so the text must be exactly what the accessor returned. GuideSkip
// shares the path "VEQ" with answer but ends in "?verifyinfo=", and so does not match.
bool SAccount::IsSentOnce(const std::string& url) {
  const Table& t = T();
  return !url.empty() && (url == t.answer || url == t.UserSubs || url == t.rewardVideoCheck || url == t.WeixinUpdate);
}

double SAccount::TransferTimeoutOf(const std::string& url) {
  return !url.empty() && url == T().answer ? kAnswerTransferTimeout : 0;
}

// Do not use a reference obtained from an accessor after this; its string is destroyed with the
// table.
void SAccount::Reset() { Holder().reset(); }

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { SAccount::Reset(); });
}  // namespace
