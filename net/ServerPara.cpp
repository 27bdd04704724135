#include "net/ServerPara.h"

#include "account/ClientStoredServerData.h"
#include "account/EquipmentParametersData.h"
#include "account/NativeBridge.h"
#include "app/DataManager.h"
#include "app/Global.h"
#include "net/ChanelsData.h"
#include "net/DataBase.h"
#include "net/RequestWeb.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "support/StringExtends.h"
#include "support/TimeUtil.h"
#include "support/Singletons.h"

using ZarnGame::Data::ClientStoredServerData;
using ZarnGame::Data::EquipmentParametersData;

namespace {

std::string Stored(const char* key) { return ZarnGame::DataManager::Inst()->GetStringValue(key); }

// Tests the source first because calling an empty std::function throws. The fallback argument is
// evaluated even when a source exists, so callers with a costly fallback use a conditional
// instead.
std::string From(const std::function<std::string()>& source, std::string fallback = {}) {
  return source ? source() : fallback;
}

// A native failure is logged and becomes an empty id, so the body can still be built; other
// exception types pass through.
std::string AndroidId() {
  try {
    return NativeBridge::GetAndroidID();
  } catch (const platform::NativeError& e) {
    ZarnGame::Log::E("ServerPara: no Android ID: {0}", e.what());
    return {};
  }
}

std::string Trim(std::string_view text) {
  const char* ws = " \t\r\n\f\v";
  // For "  ab " begin is 2 and the last kept index is 3, so 3 - 2 + 1 = 2 characters are copied.
  // Text of white space alone has no begin and gives an empty string.
  const size_t begin = text.find_first_not_of(ws);
  if (begin == std::string_view::npos) return {};
  return std::string(text.substr(begin, text.find_last_not_of(ws) - begin + 1));
}

}  // namespace

// One instance for the whole program: the parts that install sources and the builders that read
// them meet here.
ServerParaSources& ServerParaSources::Current() {
  static ServerParaSources sources;
  return sources;
}

// Assigns over the shared instance, so references from Current() stay valid while all its sources
// become empty.
void ServerParaSources::Reset() { Current() = ServerParaSources{}; }

// Member("Type", "x") appends "Type":"x", with its comma. Name and value are both quoted, so
// quotes or line breaks in a value cannot break the body. Numbers passed as text arrive as JSON
// strings.
ServerPara& ServerPara::Member(std::string_view name, std::string_view value) {
  text_ += ZarnGame::JsonText::Quote(name);
  text_ += ':';
  text_ += ZarnGame::JsonText::Quote(value);
  text_ += ',';
  return *this;
}

ServerPara& ServerPara::AddUser_id() { return Member("UserID", ClientStoredServerData::UserID()); }
ServerPara& ServerPara::AddToken_id() { return Member("TokenID", ClientStoredServerData::TokenID()); }
ServerPara& ServerPara::AddChannel() { return Member("channel", ZarnGame::Data::ChanelsData::channel()); }

// Members added earlier would end up inside the verifyinfo object, because the wrapping takes the
// whole text. Called first, it leaves "verifyinfo":{"UserID":"7","TokenID":"t","channel":"c"}, for
// example.
ServerPara& ServerPara::AddDefaultVerifyInfo() {
  AddUser_id().AddToken_id().AddChannel();
  StringWithVerifyInfo(false, false);
  // The wrapping removed the trailing comma; it is put back so that the next member can follow and
  // String can find the end of the list.
  text_ += ',';
  return *this;
}

ServerPara& ServerPara::AddTime() { return Member("time", std::to_string(ZarnGame::TimeUtil::GetTimeStamp())); }
ServerPara& ServerPara::AddApp_version() { return Member("app_version", Global::version_Game); }

ServerPara& ServerPara::AddDevice_id() {
  const auto& s = ServerParaSources::Current().device_id;
  // The conditional keeps the native layer from being asked when a source is installed.
  return Member("device_id", s ? s() : AndroidId());
}

ServerPara& ServerPara::AddClient_os() { return Member("client_os", "1"); }
ServerPara& ServerPara::AddImei1_ori() { return Member("imei1_ori", EquipmentParametersData::Imei1()); }
ServerPara& ServerPara::AddImei2_ori() { return Member("imei2_ori", EquipmentParametersData::Imei2()); }
ServerPara& ServerPara::AddMac_ori() { return Member("mac_ori", EquipmentParametersData::Mac()); }
ServerPara& ServerPara::AddOaid() { return Member("oaid", EquipmentParametersData::Oaid()); }

ServerPara& ServerPara::AddOp_ver() {
  const std::string os = From(ServerParaSources::Current().op_ver);
  // With no "/" find gives npos and substr keeps the whole text. "A 11 / B" becomes "A 11 ", with
  // the space before the slash kept.
  return Member("op_ver", os.substr(0, os.find('/')));
}

ServerPara& ServerPara::AddDevice() { return Member("device", From(ServerParaSources::Current().device)); }
ServerPara& ServerPara::AddDevice_model() {
  return Member("device_model", From(ServerParaSources::Current().device_model));
}
ServerPara& ServerPara::AddOpenid() { return Member("openid", From(ServerParaSources::Current().openid)); }
ServerPara& ServerPara::AddUnionid() { return Member("unionid", From(ServerParaSources::Current().unionid)); }

ServerPara& ServerPara::AddNickname() {
  const auto& s = ServerParaSources::Current().nickname;
  // An installed source wins even if it returns an empty string; the stored value is read just
  // when no source is set.
  return Member("nickname", s ? s() : Stored("nickName"));
}

ServerPara& ServerPara::AddHeadurl() {
  const auto& s = ServerParaSources::Current().headurl;
  return Member("headurl", s ? s() : Stored("wxHeadImgurl"));
}

ServerPara& ServerPara::AddAccess_token() {
  return Member("access_token", From(ServerParaSources::Current().access_token));
}
ServerPara& ServerPara::AddRefresh_token() {
  return Member("refresh_token", From(ServerParaSources::Current().refresh_token));
}
ServerPara& ServerPara::AddCode() { return Member("code", From(ServerParaSources::Current().wx_code)); }
ServerPara& ServerPara::AddSession() { return Member("session", "zzz"); }

ServerPara& ServerPara::AddSub_type() {
  const auto& s = ServerParaSources::Current().subscribe_id;
  return Member("subscribe_id", s ? s() : Stored("Current_subscribe_id"));
}

ServerPara& ServerPara::AddOut_Trade_no() {
  const auto& s = ServerParaSources::Current().out_trade_no;
  return Member("out_trade_no", s ? s() : Stored("WX_out_trade_no"));
}

// Skips Member because quoting would turn the JSON array into a string. Nothing is checked here; a
// malformed value shows up as the exception from String.
ServerPara& ServerPara::AddQuestion(const std::string& question) {
  text_ += "\"question\":";
  text_ += question;
  text_ += ',';
  return *this;
}

ServerPara& ServerPara::AddChat_User(const std::string& chat_user) { return Member("chat_user", chat_user); }
ServerPara& ServerPara::AddChatId(const std::string& chatId) { return Member("chatId", chatId); }
ServerPara& ServerPara::AddAskskey(const std::string& sKey) { return Member("skey", sKey); }
ServerPara& ServerPara::AddRole_Id(const std::string& role_id) { return Member("role_id", role_id); }
ServerPara& ServerPara::AddQuestion_Postion(const std::string& qa_postion) { return Member("qa_postion", qa_postion); }
ServerPara& ServerPara::AddQuestionModelId(const std::string& id) { return Member("id", id); }

// When off, the builder comes back unchanged and the chain goes on without this member.
ServerPara& ServerPara::AddQuestionTokenLimit(int limit, bool isOn) {
  return isOn ? Member("token_limit", std::to_string(limit)) : *this;
}

ServerPara& ServerPara::AddRequest_id() {
  return Member("request_id", ZarnGame::StringExtends::GetRandomString(16, true, true, true, false));
}

ServerPara& ServerPara::AddEventType(const std::string& type) { return Member("Type", type); }

ServerPara& ServerPara::AddADSource(const std::string& customStr) {
  // An empty argument means "use the ad on screen"; if no source is installed either, the member
  // is still sent, with an empty value.
  return Member("ADSource", customStr.empty() ? From(ServerParaSources::Current().adSource) : customStr);
}
ServerPara& ServerPara::AddADkey(const std::string& customStr) {
  return Member("key", customStr.empty() ? From(ServerParaSources::Current().adId) : customStr);
}
ServerPara& ServerPara::AddADskey(const std::string& customStr) {
  // The fallback is the reward key kept in RequestWeb, not a source, so ServerParaSources::Reset()
  // does not clear it.
  return Member("skey", customStr.empty() ? RequestWeb::skey : customStr);
}
ServerPara& ServerPara::AddADmEcpm(const std::string& customStr) {
  return Member("mEcpm", customStr.empty() ? From(ServerParaSources::Current().ecpm) : customStr);
}
ServerPara& ServerPara::AddADmReqBiddingType(const std::string& customStr) {
  return Member("mReqBiddingType", customStr.empty() ? From(ServerParaSources::Current().biddingType) : customStr);
}
ServerPara& ServerPara::AddADVideoID(const std::string& customStr, bool addNull) {
  return addNull ? *this : Member("VideoID", From(ServerParaSources::Current().videoID));
}
// Reads the same source as AddADkey, under the name "adId" instead of "key".
ServerPara& ServerPara::AddAD_ID() { return Member("adId", From(ServerParaSources::Current().adId)); }
ServerPara& ServerPara::AddBd_did() { return Member("bd_did", ""); }
ServerPara& ServerPara::AddADSign() { return Member("sign", ZarnGame::Settings::Text("/ad_sign")); }
ServerPara& ServerPara::AddDeviceToken() { return Member("deviceToken", ""); }

ServerPara& ServerPara::AddString() {
  text_ += ',';
  return *this;
}

std::string ServerPara::String(bool addLeft, bool addRight) {
  if (!text_.empty() && text_.back() == ',') {
    std::string inner = Trim(std::string_view(text_).substr(0, text_.size() - 1));
    text_ = (addLeft ? "{" : "") + inner + (addRight ? "}" : "");
  }
  auto parsed = ZarnGame::JsonText::Parse(text_);
  if (!parsed) throw JsonFormatError("处理异常，字符串不符合JSON格式 *** " + text_);
  return ZarnGame::JsonText::Write(*parsed);
}

// Neither parses nor throws a format error, so the caller gets the text as assembled. With both
// flags true, "UserID":"7", becomes {"verifyinfo":{"UserID":"7"}}; with both false the outer
// braces are left off, so more members can follow.
std::string ServerPara::StringWithVerifyInfo(bool addLeft, bool addRight) {
  std::string inner;
  // Text without a trailing comma is not carried over and the object comes out empty, so this has
  // to follow directly after an added member.
  if (!text_.empty() && text_.back() == ',') inner = Trim(std::string_view(text_).substr(0, text_.size() - 1));
  text_ = (addLeft ? "{" : "");
  text_ += "\"verifyinfo\":{" + inner + "}";
  if (addRight) text_ += "}";
  return text_;
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ServerParaSources::Reset(); });
}  // namespace
