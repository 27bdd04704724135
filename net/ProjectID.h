#pragma once
// The project identifier record of this build: the app server's base addresses and the
// ids of the outside services, read from the shipped resource "Data/ID/SettingIDCfg".
// A settings file may replace members (its object "project_id", by member name) and the
// command line may point both base addresses at another server (--server URL).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/DataBase.h"

namespace ZarnGame {

enum class BannerHeightType { Short = 100, Mid = 300, Long = 500 };
// "Short", "Mid", "Long"; nothing for another name.
std::optional<BannerHeightType> BannerHeightTypeFromName(const std::string& name);

struct BannerInfo {
  BannerHeightType bannerType = BannerHeightType::Short;
  std::string bannerID;
};

class ProjectID {
 public:
  std::string m_debugUri;
  std::string m_ReleaseUri;
  std::string m_Universal_Links;
  std::string channel;
  std::string m_wxAppID;
  std::string m_wxAppSecret;
  std::string gromoreAPPID;
  std::string gromoreAPPName;
  std::string rewardID;
  std::string interstitialID;
  std::string quanPingID;
  std::vector<BannerInfo> bannerInfo;
  std::map<std::string, std::string> bannerMap;
  std::string xunFeiAPPKey, xunFeiAPPSecret, xunFeiAppID, m_hsLicense, m_hsAppID, YM_APP_KEY, OpenInstall_APP_KEY,
      YM_Message, YM_Master, InternalPort, InternalHeadUri;

  // The addresses, each ending in "/".
  std::string DebugUri() const;
  std::string ReleaseUri() const;
  std::string Universal_Links() const;

  // Banner placements by height: from bannerInfo for a record read as an asset, from
  // bannerMap (keys parsed as height names) for a record read from JSON.
  std::map<BannerHeightType, std::string> GetbannerInfo() const;

  void Read(const RecordReader& r);
};

class ProjectIDUtil {
 public:
  static constexpr const char* kResourcePath = "Data/ID/SettingIDCfg";

  // The record, loaded on first use and kept; nullptr (logged) when it cannot be read.
  static const ::ZarnGame::ProjectID* GetProjectID();
  static const ::ZarnGame::ProjectID* ProjectID() { return GetProjectID(); }
  // Loads the record again.
  static void InitID();

  // The app-server base address of both build types (the --server option); empty: none.
  // Takes effect at the next load.
  static void SetServerOverride(std::string baseUrl);
  // Tests: forget the record and the override.
  static void Reset();
};

}  // namespace ZarnGame
