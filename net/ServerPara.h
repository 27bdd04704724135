#pragma once
// The JSON body builder of app-server calls: each Add… appends one member text
// "name":"value", (trailing comma included) and returns the builder, so calls chain.
// Values are written as JSON strings, escaped as JSON requires; only `question` is
// inserted as a ready JSON value. String() turns the members into the finished body.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// String() of a text that is not JSON. The message is "处理异常，字符串不符合JSON格式 *** "
// followed by the text; the body is not sent.
class JsonFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Body members whose values other parts of the app own (device, WeChat, payment and the
// rewarded ad on screen). Each part installs its source when it is built; an empty source
// reads as the comment says.
struct ServerParaSources {
  std::function<std::string()> device_id;      // the Android ID, asked from the native layer
  std::function<std::string()> op_ver;         // the OS description (cut at its first "/"): ""
  std::function<std::string()> device;         // the device's user-visible name: ""
  std::function<std::string()> device_model;   // ""
  std::function<std::string()> openid;         // the signed-in WeChat user: ""
  std::function<std::string()> unionid;        // ""
  std::function<std::string()> nickname;       // stored "nickName"
  std::function<std::string()> headurl;        // stored "wxHeadImgurl"
  std::function<std::string()> access_token;   // ""
  std::function<std::string()> refresh_token;  // ""
  std::function<std::string()> wx_code;        // WeChat's code when the server exchanges it: ""
  std::function<std::string()> subscribe_id;   // the plan of the current order: stored "Current_subscribe_id"
  std::function<std::string()> out_trade_no;   // the current order: stored "WX_out_trade_no"
  std::function<std::string()> adSource;       // the rewarded ad on screen: ""
  std::function<std::string()> adId;           // its play key: ""
  std::function<std::string()> videoID;        // ""
  std::function<std::string()> ecpm;           // ""
  std::function<std::string()> biddingType;    // ""

  static ServerParaSources& Current();
  static void Reset();
};

class ServerPara {
 public:
  ServerPara& AddUser_id();
  ServerPara& AddToken_id();
  ServerPara& AddChannel();
  // UserID, TokenID, channel wrapped as "verifyinfo"; it replaces what was there, so it is
  // always the first member.
  ServerPara& AddDefaultVerifyInfo();
  ServerPara& AddTime();
  ServerPara& AddApp_version();
  ServerPara& AddDevice_id();
  ServerPara& AddClient_os();
  ServerPara& AddImei1_ori();
  ServerPara& AddImei2_ori();
  ServerPara& AddMac_ori();
  ServerPara& AddOaid();
  ServerPara& AddOp_ver();
  ServerPara& AddDevice();
  ServerPara& AddDevice_model();
  ServerPara& AddOpenid();
  ServerPara& AddUnionid();
  ServerPara& AddNickname();
  ServerPara& AddHeadurl();
  ServerPara& AddAccess_token();
  ServerPara& AddRefresh_token();
  ServerPara& AddCode();
  ServerPara& AddSession();
  ServerPara& AddSub_type();
  ServerPara& AddOut_Trade_no();
  // A ready JSON value, inserted unchanged.
  ServerPara& AddQuestion(const std::string& question);
  ServerPara& AddChat_User(const std::string& chat_user);
  ServerPara& AddChatId(const std::string& chatId);
  ServerPara& AddAskskey(const std::string& sKey);
  ServerPara& AddRole_Id(const std::string& role_id);
  ServerPara& AddQuestion_Postion(const std::string& qa_postion);
  ServerPara& AddQuestionModelId(const std::string& id);
  // Added only when isOn.
  ServerPara& AddQuestionTokenLimit(int limit, bool isOn);
  // "request_id": a fresh random id of this request. Its resends carry the same body, so
  // the server can tell a repeat from a new request; a server without it ignores it.
  ServerPara& AddRequest_id();
  ServerPara& AddEventType(const std::string& type);
  // Each of these takes the argument, or when it is empty the rewarded ad's own value.
  ServerPara& AddADSource(const std::string& customStr);
  ServerPara& AddADkey(const std::string& customStr);
  ServerPara& AddADskey(const std::string& customStr);
  ServerPara& AddADmEcpm(const std::string& customStr);
  ServerPara& AddADmReqBiddingType(const std::string& customStr);
  // The current video id; left out when addNull. The text argument is not used.
  ServerPara& AddADVideoID(const std::string& customStr, bool addNull);
  ServerPara& AddAD_ID();
  ServerPara& AddBd_did();
  ServerPara& AddADSign();
  ServerPara& AddDeviceToken();
  // A bare ",".
  ServerPara& AddString();

  // The finished body: the members in braces, parsed and written back compact with every
  // character outside printable ASCII as a \u escape. Throws JsonFormatError for a text
  // that is not JSON.
  std::string String(bool addLeft, bool addRight);
  // The members wrapped as the "verifyinfo" object; the builder then holds that text.
  std::string StringWithVerifyInfo(bool addLeft, bool addRight);
  const std::string& ToString() const { return text_; }

 private:
  ServerPara& Member(std::string_view name, std::string_view value);
  std::string text_;
};
