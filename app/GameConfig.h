#pragma once
// The build configuration record, with the record's own defaults. A build chooses its
// values through the settings file (member "game_config", by field name).
#include <nlohmann/json.hpp>
#include <string>

namespace ZarnGame {

enum class DevelopType { Debug = 0, Release = 1, NoNet = 2 };
enum class BuildReleaseType { NONE = 0, AuditMode = 1, PromotionMode = 2 };
enum class LoadType { Resources = 0, ABRes = 1, DateBase = 2 };
enum class LoadLocation { Streaming = 0, Cache = 1 };
enum class JsonLoadType { Default = 0 };
enum class ReadIDType { JSON = 0, ASSET = 1 };
enum class InternalVerType { Normal = 0, WebServer = 1 };
enum class InternalVerRewardType { Normal = 0, Internal = 1 };
enum class GLogType { Single = 0, DateTimeNow = 1 };
namespace UI {
enum class GreyType { ImageFilled = 0, Material = 1 };
}

const char* ReadIDTypeName(ReadIDType type);

struct GameConfig {
  DevelopType developType = DevelopType::Debug;
  bool FreeLogin = false;
  BuildReleaseType buildReleaseType = BuildReleaseType::NONE;
  bool NoQuestionUser = true;
  bool IsAuditMode = false;
  bool IsDelUser = false;
  bool IsNOAD = false;
  bool TestUser = false;
  std::string TestUserOAID;
  bool IsNOBanner_Int = true;
  GLogType LogType = GLogType::Single;
  LoadType loadType = LoadType::Resources;
  bool isUseLocalAD_ID = false;
  bool InternalVersion = false;
  bool InternalVerShowBanner = false;
  bool InternalVerUIMiddle = true;
  InternalVerType internalVerType = InternalVerType::Normal;
  InternalVerRewardType internalVerRewardType = InternalVerRewardType::Normal;
  bool customAndroidID = false;
  std::string customAndroidIDStr;
  bool ShowFPS = true;
  bool adapterHttpJson = false;
  JsonLoadType jsonLoadType = JsonLoadType::Default;
  LoadLocation loadLocation = LoadLocation::Streaming;
  ReadIDType readIDType = ReadIDType::JSON;
  int Retry = 1;
  int RetryInterval = 5;
  bool LoadEncryptionData = true;
  bool LoadOpenUIData = false;
  UI::GreyType greyType = UI::GreyType::ImageFilled;
  bool ShowLog = false;

  // Fields present in `j` replace the defaults; enumerations by number or by value name.
  // Unknown members and members of the wrong type are ignored (and listed in *problems).
  static GameConfig FromJson(const nlohmann::json& j, std::string* problems = nullptr);
};

}  // namespace ZarnGame
