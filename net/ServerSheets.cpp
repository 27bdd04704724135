#include "net/ServerSheets.h"

#include "support/ExtendUtil.h"

using ZarnGame::RecordReader;

// Lists must be ordered by this key, not by comparing the json values: nlohmann orders by type
// before value, so the number 10 would come before the text "2".
double SortKeyOf(const nlohmann::json& sort) { return ExtendUtil::ToFloat(sort); }

void PreQuestionData::Read(const RecordReader& r) {
  id = r.Int("id");
  title = r.Text("title");
  icon = r.Text("icon");
  description = r.Text("description");
  answer = r.Text("answer");
  // The key strings, not the field names, tie a record to the server's JSON, so a key such as this
  // one must keep its spelling even if the field is renamed.
  qa_postion = r.Text("qa_postion");
  question = r.Text("question");
  token_limit = r.Int("token_limit");
  chat_role_id = r.Int("chat_role_id");
  sort = r.Raw("sort");
}

void CreaterData::Read(const RecordReader& r) {
  id = r.Int("id");
  title = r.Text("title");
  sort = r.Raw("sort");
  description = r.Text("description");
  icon = r.Text("icon");
  example_title = r.Text("example_title");
  example_content = r.Text("example_content");
  chat_role_id = r.Int("chat_role_id");
  token_limit = r.Int("token_limit");
  word_limit = r.Int("word_limit");
  category = r.Text("category");
}

void GameConfigSheet::Read(const RecordReader& r) {
  // An override replaces the base Read, so the base part of the record is filled only through this
  // call.
  DataBase::Read(r);
  success = r.Int("success");
  msg = r.Text("msg");
  apk_url = r.Text("apk_url");
  apk_sha256 = r.Text("apk_sha256");
  contact_us_open = r.Int("contact_us_open");
  contact_us_email = r.Text("contact_us_email");
  land_page_url = r.Text("land_page_url");
  cPreQuestionConfig = r.List<PreQuestionData>("cPreQuestionConfig");
  cCreaterConfig = r.List<CreaterData>("cCreaterConfig");
  cVideoCD = r.Int("cVideoCD");
  cTopBannerRate = r.Int("cTopBannerRate");
  cCustomerInv = r.Int("cCustomerInv");
  // Assignment replaces the old values of the other fields, but this map is filled key by key.
  // Without the clear, reading {"a":1,"b":2} and then {"b":3} into the same object would leave a
  // stale "a".
  cGrowTime.clear();
  // A null pointer or JSON that is not an object leaves the map empty. The type test matters
  // because it.key() throws on the elements of an array.
  if (const nlohmann::json* grow = r.Member("cGrowTime"); grow && grow->is_object())
    for (auto it = grow->begin(); it != grow->end(); ++it) cGrowTime[it.key()] = *it;
  // Raw members keep their JSON type, so 5 and "5" stay different here and a reader has to convert
  // before computing or comparing.
  init_daily_num = r.Raw("init_daily_num");
  reward_daily_max = r.Raw("reward_daily_max");
  qa_frequency_200 = r.Raw("qa_frequency_200");
  qa_frequency_200_500 = r.Raw("qa_frequency_200_500");
  qa_frequency_500_700 = r.Raw("qa_frequency_500_700");
  qa_frequency_700_up = r.Raw("qa_frequency_700_up");
  open_reward_ad = r.Raw("open_reward_ad");
  cFarmBannerRate = r.Raw("cFarmBannerRate");
  cNormalSellInterADRate = r.Raw("cNormalSellInterADRate");
  cSuperSellInterADRate = r.Raw("cSuperSellInterADRate");
  reward_ad_button_cycletime = r.Raw("reward_ad_button_cycletime");
  cShareOpen = r.Raw("cShareOpen");
  cUnValidTopBannerRate = r.Raw("cUnValidTopBannerRate");
  cPrivacyOpen = r.Raw("cPrivacyOpen");
  cShareUrl = r.Raw("cShareUrl");
  cPlantClickDiamondValue = r.Raw("cPlantClickDiamondValue");
  cPopupDownloadUrl = r.Raw("cPopupDownloadUrl");
  cClientAdLoadingTimeMin = r.Raw("cClientAdLoadingTimeMin");
  cClientAdLoadingTimeMax = r.Raw("cClientAdLoadingTimeMax");
}

void UserInfoSheet::Read(const RecordReader& r) {
  DataBase::Read(r);
  userid = r.Text("userid");
  tokenid = r.Text("tokenid");
  user_type = r.Int("user_type");
  subscribe_end_day = r.Text("subscribe_end_day");
  subscribe_daily_num = r.Int("subscribe_daily_num");
  subscribe_status = r.Int("subscribe_status");
  reward_daily_remain = r.Int("reward_daily_remain");
  RewardRedCount = r.Int("RewardRedCount");
  nickname = r.Text("nickname");
  headurl = r.Text("headurl");
  bind_weixin = r.Int("bind_weixin");
  InterStatus = r.Int("InterStatus");
  BannerStatus = r.Int("BannerStatus");
  PositionId = r.Text("PositionId");
  ServerTime = r.Text("ServerTime");
  LastLoginTime = r.Text("LastLoginTime");
  cClientMoreGameUrlBtnShow = r.Int("cClientMoreGameUrlBtnShow");
  cClientNoticePushContentShow = r.Int("cClientNoticePushContentShow");
  channel = r.Raw("channel");
  risk_level = r.Raw("risk_level");
  quality = r.Raw("quality");
  Valid = r.Raw("Valid");
  // Raw here, while AnswerData reads the same key as an int; the same holds for Adult and
  // SMRZData, so code that moves a value between these records changes its type.
  DailyQaCount = r.Raw("DailyQaCount");
  CommonRedCount = r.Raw("CommonRedCount");
  CommonExpCount = r.Raw("CommonExpCount");
  CommonDiamondCount = r.Raw("CommonDiamondCount");
  Diamond = r.Raw("Diamond");
  Exp = r.Raw("Exp");
  Red = r.Raw("Red");
  TxRed = r.Raw("TxRed");
  LuckyWheelCount = r.Raw("LuckyWheelCount");
  LandCount = r.Raw("LandCount");
  NewUserCount = r.Raw("NewUserCount");
  ShareUserCount = r.Raw("ShareUserCount");
  TJHC = r.Raw("TJHC");
  customfield1 = r.Raw("customfield1");
  customfield2 = r.Raw("customfield2");
  customfield3 = r.Raw("customfield3");
  checkJbpTjhcShowUser = r.Raw("checkJbpTjhcShowUser");
  checkPotShowUser = r.Raw("checkPotShowUser");
  PotRed = r.Raw("PotRed");
  TxPotRed = r.Raw("TxPotRed");
  ContinueSignDay = r.Raw("ContinueSignDay");
  IsGetFirstDayReward = r.Raw("IsGetFirstDayReward");
  Adult = r.Raw("Adult");
  checkFloatWindowShow = r.Raw("checkFloatWindowShow");
  DailyHTSYCount = r.Raw("DailyHTSYCount");
  NoticePushContent = r.Raw("NoticePushContent");
  is_deleted = r.Raw("is_deleted");
}

// Parsed from the text at each call, so the result follows a changed ServerTime. The 64-bit result
// also holds seconds past 2147483647, the largest 32-bit value.
int64_t UserInfoSheet::ServerTimeSeconds() const { return ZarnGame::ToInt64(ServerTime); }
int64_t UserInfoSheet::LastLoginTimeSeconds() const { return ZarnGame::ToInt64(LastLoginTime); }

void RefreshClickEvent::Read(const RecordReader& r) {
  DataBase::Read(r);
  InterStatus = r.Int("InterStatus");
  BannerStatus = r.Int("BannerStatus");
}

void SMRZData::Read(const RecordReader& r) {
  DataBase::Read(r);
  Adult = r.Int("Adult");
}

void SaveData::Read(const RecordReader& r) {
  DataBase::Read(r);
  id = r.Text("id");
}

void ChatPreAnswerData::Read(const RecordReader& r) {
  DataBase::Read(r);
  chatId = r.Text("chatId");
  skey = r.Text("skey");
  chat_user = r.Text("chat_user");
}

void AnswerData::Read(const RecordReader& r) {
  DataBase::Read(r);
  success = r.Int("success");
  reason = r.Text("reason");
  question = r.Raw("question");
  // No unescaping happens here: an answer of a, backslash, n, b is stored as four characters, and
  // the display has to turn the middle two into a line break.
  answer = r.Text("answer");
  qa_postion = r.Raw("qa_postion");
  id = r.Raw("id");
  DailyQaCount = r.Int("DailyQaCount");
  subscribe_daily_num = r.Int("subscribe_daily_num");
}

void RewardVideoFirst::Read(const RecordReader& r) {
  DataBase::Read(r);
  skey = r.Text("skey");
}

void RewardVideoCheckBack::Read(const RecordReader& r) {
  DataBase::Read(r);
  Ae = r.Int("Ae");
  reward_daily_remain = r.Int("reward_daily_remain");
  DailyVideoCount = r.Int("DailyVideoCount");
  subscribe_daily_num = r.Int("subscribe_daily_num");
}

// Even the prices stay raw, so 1990 and "1990" are both accepted for 19.90 yuan and must be
// converted before arithmetic or display.
void SubsData::Read(const RecordReader& r) {
  id = r.Raw("id");
  title = r.Raw("title");
  description = r.Raw("description");
  sub_type = r.Raw("sub_type");
  current_price = r.Raw("current_price");
  history_price = r.Raw("history_price");
  sort = r.Raw("sort");
}

void SubscribeConfig::Read(const RecordReader& r) {
  DataBase::Read(r);
  cSubscribeConfig = r.List<SubsData>("cSubscribeConfig");
}

void SubsDataSer::Read(const RecordReader& r) {
  DataBase::Read(r);
  prepay_id = r.Text("prepay_id");
  out_trade_no = r.Text("out_trade_no");
  timestamp = r.Text("timestamp");
  client_sign = r.Text("client_sign");
}

void ModerationTicket::Read(const RecordReader& r) {
  DataBase::Read(r);
  query = r.Text("query");
  expires_in = r.Int("expires_in");
}

void QuerySubscribe::Read(const RecordReader& r) {
  DataBase::Read(r);
  userid = r.Text("userid");
  user_type = r.Int("user_type");
  subscribe_end_day = r.Text("subscribe_end_day");
  subscribe_status = r.Int("subscribe_status");
  subscribe_daily_num = r.Int("subscribe_daily_num");
  order_status = r.Text("order_status");
}

void SubsUserInfo::NewestSubscribeHistory::Read(const RecordReader& r) {
  userid = r.Text("userid");
  nickname = r.Text("nickname");
  headurl = r.Text("headurl");
  subscribe_time = r.Text("subscribe_time");
  subscribe_type = r.Text("subscribe_type");
  sort = r.Raw("sort");
}

void SubsUserInfo::Read(const RecordReader& r) {
  DataBase::Read(r);
  newest_subscribe_history = r.List<NewestSubscribeHistory>("newest_subscribe_history");
}
