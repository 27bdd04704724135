/*
 * Builds a GameConfig from a JSON object, starting with the record's defaults and overwriting a
 * field only when its member is present and well formed. FromJson hands each member to a reader
 * for its type; a reader that meets a bad value leaves the field alone and passes a message to
 * Note, which gathers them in the caller's string. One bad member therefore does not stop the rest
 * from being read, and the caller learns of it only by passing a string.
 */
#include "app/GameConfig.h"

#include <map>
#include <vector>

namespace ZarnGame {

// Every value other than ASSET yields "JSON"; the result is a string literal, so callers must not
// free it.
const char* ReadIDTypeName(ReadIDType type) { return type == ReadIDType::ASSET ? "ASSET" : "JSON"; }

namespace {

void Note(std::string* problems, const std::string& text) {
  // A null pointer means the caller wants no messages. Otherwise they are joined as "ShowFPS is
  // not a boolean; Retry is not an integer", after any text already in the string.
  if (!problems) return;
  if (!problems->empty()) *problems += "; ";
  *problems += text;
}

void ReadBool(const nlohmann::json& j, const char* name, bool& out, std::string* problems) {
  if (!j.contains(name)) return;
  // No conversion is made: 1, "true" and null are each reported and leave the default, since
  // get<bool> would throw on them.
  if (j[name].is_boolean())
    out = j[name].get<bool>();
  else
    Note(problems, std::string(name) + " is not a boolean");
}

void ReadInt(const nlohmann::json& j, const char* name, int& out, std::string* problems) {
  if (!j.contains(name)) return;
  // A number written as 5.0 is a float to the JSON library and is refused, while 5 is taken.
  if (j[name].is_number_integer())
    out = j[name].get<int>();
  else
    Note(problems, std::string(name) + " is not an integer");
}

void ReadText(const nlohmann::json& j, const char* name, std::string& out, std::string* problems) {
  if (!j.contains(name)) return;
  if (j[name].is_string())
    out = j[name].get<std::string>();
  else
    Note(problems, std::string(name) + " is not a text");
}

template <class E>
void ReadEnum(const nlohmann::json& j, const char* name, E& out, const std::vector<std::pair<const char*, E>>& values,
              std::string* problems) {
  if (!j.contains(name)) return;
  const auto& v = j[name];
  for (const auto& [text, value] : values) {
    // The text match is case-sensitive, and a number is compared with the enumerator's own value,
    // not its place in the list. For developType, "Release" and 1 both give Release, while
    // "release" and 7 match nothing, keep the default and are reported.
    if ((v.is_string() && v.get<std::string>() == text) ||
        (v.is_number_integer() && v.get<int>() == static_cast<int>(value))) {
      out = value;
      return;
    }
  }
  Note(problems, std::string(name) + " has no such value: " + v.dump());
}

}  // namespace

GameConfig GameConfig::FromJson(const nlohmann::json& j, std::string* problems) {
  GameConfig c;
  // A document that is not an object gives the plain defaults, without a message in problems.
  if (!j.is_object()) return c;
  ReadEnum(j, "developType", c.developType,
           {{"Debug", DevelopType::Debug}, {"Release", DevelopType::Release}, {"NoNet", DevelopType::NoNet}}, problems);
  ReadBool(j, "FreeLogin", c.FreeLogin, problems);
  ReadEnum(j, "buildReleaseType", c.buildReleaseType,
           {{"NONE", BuildReleaseType::NONE},
            {"AuditMode", BuildReleaseType::AuditMode},
            {"PromotionMode", BuildReleaseType::PromotionMode}},
           problems);
  ReadBool(j, "NoQuestionUser", c.NoQuestionUser, problems);
  ReadBool(j, "IsAuditMode", c.IsAuditMode, problems);
  ReadBool(j, "IsDelUser", c.IsDelUser, problems);
  ReadBool(j, "IsNOAD", c.IsNOAD, problems);
  ReadBool(j, "TestUser", c.TestUser, problems);
  ReadText(j, "TestUserOAID", c.TestUserOAID, problems);
  ReadBool(j, "IsNOBanner_Int", c.IsNOBanner_Int, problems);
  ReadEnum(j, "LogType", c.LogType, {{"Single", GLogType::Single}, {"DateTimeNow", GLogType::DateTimeNow}}, problems);
  ReadEnum(j, "loadType", c.loadType,
           {{"Resources", LoadType::Resources}, {"ABRes", LoadType::ABRes}, {"DateBase", LoadType::DateBase}}, problems);
  ReadBool(j, "isUseLocalAD_ID", c.isUseLocalAD_ID, problems);
  ReadBool(j, "InternalVersion", c.InternalVersion, problems);
  ReadBool(j, "InternalVerShowBanner", c.InternalVerShowBanner, problems);
  ReadBool(j, "InternalVerUIMiddle", c.InternalVerUIMiddle, problems);
  ReadEnum(j, "internalVerType", c.internalVerType,
           {{"Normal", InternalVerType::Normal}, {"WebServer", InternalVerType::WebServer}}, problems);
  ReadEnum(j, "internalVerRewardType", c.internalVerRewardType,
           {{"Normal", InternalVerRewardType::Normal}, {"Internal", InternalVerRewardType::Internal}}, problems);
  ReadBool(j, "customAndroidID", c.customAndroidID, problems);
  ReadText(j, "customAndroidIDStr", c.customAndroidIDStr, problems);
  ReadBool(j, "ShowFPS", c.ShowFPS, problems);
  ReadBool(j, "adapterHttpJson", c.adapterHttpJson, problems);
  ReadEnum(j, "loadLocation", c.loadLocation,
           {{"Streaming", LoadLocation::Streaming}, {"Cache", LoadLocation::Cache}}, problems);
  ReadEnum(j, "readIDType", c.readIDType, {{"JSON", ReadIDType::JSON}, {"ASSET", ReadIDType::ASSET}}, problems);
  ReadInt(j, "Retry", c.Retry, problems);
  ReadInt(j, "RetryInterval", c.RetryInterval, problems);
  ReadBool(j, "LoadEncryptionData", c.LoadEncryptionData, problems);
  ReadBool(j, "LoadOpenUIData", c.LoadOpenUIData, problems);
  ReadEnum(j, "greyType", c.greyType,
           {{"ImageFilled", UI::GreyType::ImageFilled}, {"Material", UI::GreyType::Material}}, problems);
  ReadBool(j, "ShowLog", c.ShowLog, problems);
  return c;
}

}  // namespace ZarnGame
