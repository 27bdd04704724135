#pragma once
// The answer records of the app server's calls (the envelope's `data`), each read
// leniently from its JSON object by member name. Members the app accepts but does not
// read are kept as they came.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "net/DataBase.h"

// A sort key that may come as a number or a text; absent counts as 0.
double SortKeyOf(const nlohmann::json& sort);

// One preset question or expert of the server configuration.
struct PreQuestionData {
  int id = 0;
  std::string title;
  std::string icon;
  std::string description;
  std::string answer;
  std::string qa_postion;  // "chat": a preset card of the main chat; anything else: an expert
  std::string question;
  int token_limit = 0;
  int chat_role_id = 0;
  nlohmann::json sort;
  void Read(const ZarnGame::RecordReader& r);
};

// One creation template of the server configuration.
struct CreaterData {
  int id = 0;
  std::string title;
  nlohmann::json sort;
  std::string description;
  std::string icon;
  std::string example_title;
  std::string example_content;
  int chat_role_id = 0;
  int token_limit = 0;
  int word_limit = 0;
  std::string category;
  void Read(const ZarnGame::RecordReader& r);
};

// The server configuration of this run.
class GameConfigSheet : public ZarnGame::DataBase {
 public:
  int success = 0;  // 1: this app version must be updated
  std::string msg;
  std::string apk_url;
  std::string apk_sha256;  // optional: the package's SHA-256, hex
  int contact_us_open = 0;
  std::string contact_us_email;
  std::string land_page_url;
  std::vector<PreQuestionData> cPreQuestionConfig;
  std::vector<CreaterData> cCreaterConfig;
  int cVideoCD = 0;
  int cTopBannerRate = 0;
  int cCustomerInv = 0;
  std::map<std::string, nlohmann::json> cGrowTime;
  // Accepted as they came.
  nlohmann::json init_daily_num, reward_daily_max, qa_frequency_200, qa_frequency_200_500, qa_frequency_500_700,
      qa_frequency_700_up, open_reward_ad, cFarmBannerRate, cNormalSellInterADRate, cSuperSellInterADRate,
      reward_ad_button_cycletime, cShareOpen, cUnValidTopBannerRate, cPrivacyOpen, cShareUrl, cPlantClickDiamondValue,
      cPopupDownloadUrl, cClientAdLoadingTimeMin, cClientAdLoadingTimeMax;

  void Read(const ZarnGame::RecordReader& r) override;
};

// The signed-in user.
class UserInfoSheet : public ZarnGame::DataBase {
 public:
  std::string userid;
  std::string tokenid;
  int user_type = 0;  // 0: no membership
  std::string subscribe_end_day;
  int subscribe_daily_num = 0;  // -1: unlimited
  int subscribe_status = 0;
  int reward_daily_remain = 0;
  int RewardRedCount = 0;
  std::string nickname;
  std::string headurl;
  int bind_weixin = 0;
  int InterStatus = 0;
  int BannerStatus = 0;
  std::string PositionId;
  std::string ServerTime;     // Unix seconds as text
  std::string LastLoginTime;  // Unix seconds as text
  int cClientMoreGameUrlBtnShow = 0;
  int cClientNoticePushContentShow = 0;
  // Accepted as they came.
  nlohmann::json channel, risk_level, quality, Valid, DailyQaCount, CommonRedCount, CommonExpCount, CommonDiamondCount,
      Diamond, Exp, Red, TxRed, LuckyWheelCount, LandCount, NewUserCount, ShareUserCount, TJHC, customfield1,
      customfield2, customfield3, checkJbpTjhcShowUser, checkPotShowUser, PotRed, TxPotRed, ContinueSignDay,
      IsGetFirstDayReward, Adult, checkFloatWindowShow, DailyHTSYCount, NoticePushContent, is_deleted;

  bool ShowMoreGameBtn() const { return cClientMoreGameUrlBtnShow == 1; }
  bool ShowNoticePushContent() const { return cClientNoticePushContentShow == 1; }
  int64_t ServerTimeSeconds() const;
  int64_t LastLoginTimeSeconds() const;

  void Read(const ZarnGame::RecordReader& r) override;
};

class RefreshClickEvent : public ZarnGame::DataBase {
 public:
  int InterStatus = 0;
  int BannerStatus = 0;
  void Read(const ZarnGame::RecordReader& r) override;
};

class RefreshOnLine : public ZarnGame::DataBase {};
class FailKeyword : public ZarnGame::DataBase {};
class RecordUserEvent : public ZarnGame::DataBase {};

class SMRZData : public ZarnGame::DataBase {
 public:
  int Adult = 0;
  void Read(const ZarnGame::RecordReader& r) override;
};

class SaveData : public ZarnGame::DataBase {
 public:
  std::string id;
  void Read(const ZarnGame::RecordReader& r) override;
};

class ChatPreAnswerData : public ZarnGame::DataBase {
 public:
  std::string chatId;
  std::string skey;
  std::string chat_user;
  void Read(const ZarnGame::RecordReader& r) override;
};

class AnswerData : public ZarnGame::DataBase {
 public:
  int success = 0;     // 1: answered
  std::string reason;  // "length", "stop", "content_filter" or "null"
  nlohmann::json question;
  std::string answer;  // line breaks come as the two characters backslash and n
  nlohmann::json qa_postion;
  nlohmann::json id;
  int DailyQaCount = 0;
  int subscribe_daily_num = 0;
  void Read(const ZarnGame::RecordReader& r) override;
};

class RewardVideoFirst : public ZarnGame::DataBase {
 public:
  std::string skey;  // the server's key of this play
  void Read(const ZarnGame::RecordReader& r) override;
};

class RewardVideoCheckBack : public ZarnGame::DataBase {
 public:
  int Ae = 0;
  int reward_daily_remain = 0;
  int DailyVideoCount = 0;
  int subscribe_daily_num = 0;
  void Read(const ZarnGame::RecordReader& r) override;
};

// One membership plan; prices in hundredths of a yuan.
struct SubsData {
  nlohmann::json id, title, description, sub_type, current_price, history_price;
  nlohmann::json sort;
  void Read(const ZarnGame::RecordReader& r);
};

class SubscribeConfig : public ZarnGame::DataBase {
 public:
  std::vector<SubsData> cSubscribeConfig;
  void Read(const ZarnGame::RecordReader& r) override;
};

// A WeChat Pay order.
class SubsDataSer : public ZarnGame::DataBase {
 public:
  std::string prepay_id;
  std::string out_trade_no;
  std::string timestamp;
  std::string client_sign;
  void Read(const ZarnGame::RecordReader& r) override;
};

// The moderation service's signed query for one check ("accessKeyId=…&signature=…"),
// valid for expires_in seconds.
class ModerationTicket : public ZarnGame::DataBase {
 public:
  std::string query;
  int expires_in = 0;
  void Read(const ZarnGame::RecordReader& r) override;
};

class QuerySubscribe : public ZarnGame::DataBase {
 public:
  std::string userid;  // present when the server knows the user: Has("userid")
  int user_type = 0;
  std::string subscribe_end_day;
  int subscribe_status = 0;
  int subscribe_daily_num = 0;
  // What became of the order asked about: "paid", "open" (not paid yet), "closed"; empty
  // for an order the server does not know.
  std::string order_status;
  void Read(const ZarnGame::RecordReader& r) override;
};

class SubscribeClose : public ZarnGame::DataBase {};

class SubsUserInfo : public ZarnGame::DataBase {
 public:
  struct NewestSubscribeHistory {
    std::string userid;
    std::string nickname;
    std::string headurl;
    std::string subscribe_time;
    std::string subscribe_type;
    nlohmann::json sort;
    void Read(const ZarnGame::RecordReader& r);
  };
  std::vector<NewestSubscribeHistory> newest_subscribe_history;
  void Read(const ZarnGame::RecordReader& r) override;
};
