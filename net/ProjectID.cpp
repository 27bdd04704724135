/*
 * Loads the project identifier record once and hands it out from process-wide state. GetProjectID
 * triggers InitID on first use; Load then takes the resource text, decrypting it for the JSON read
 * type, merges the settings over it, fills a ProjectID through Read and applies the server
 * override last, so that it wins over both. A failed load is remembered as well, until InitID or
 * Reset is called.
 */
#include "net/ProjectID.h"

#include "app/Global.h"
#include "crypto/CryptoError.h"
#include "crypto/StringExtend.h"
#include "support/JsonText.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "support/Singletons.h"

namespace ZarnGame {
namespace {

constexpr int kReadJson = 0;   // ReadIDType::JSON
constexpr int kReadAsset = 1;  // ReadIDType::ASSET

// An empty address stays empty instead of turning into "/", so callers can still tell that it is
// not set.
std::string WithSlash(const std::string& uri) {
  if (uri.empty() || uri.back() == '/') return uri;
  return uri + "/";
}

std::string TrimAscii(const std::string& text) {
  const char* ws = " \t\r\n";
  const size_t begin = text.find_first_not_of(ws);
  if (begin == std::string::npos) return {};
  // The last search cannot fail, since a character other than white space was found above. For "
  // ab " begin is 1, the last match is 2, and the length is 2.
  return text.substr(begin, text.find_last_not_of(ws) - begin + 1);
}

// loaded with an empty record means that a load was tried and failed, which differs from not
// having tried.
struct State {
  bool loaded = false;
  std::optional<ProjectID> record;
  std::string serverOverride;
};

State& S() {
  static State state;
  return state;
}

// The record's JSON text by the build's read type; nothing when it cannot be had.
std::optional<std::string> RecordText() {
  auto text = LoadManager::Inst()->LoadText(ProjectIDUtil::kResourcePath);
  if (!text) return std::nullopt;  // the loader logged the miss
  // An asset record is used as read, with no decryption.
  if (Global::readIDType == kReadAsset) return text;
  if (Global::readIDType != kReadJson) {
    Log::E("ProjectIDUtil: unknown ReadIDType {0}; no project identifiers", Global::readIDType);
    return std::nullopt;
  }
  try {
    const std::string desKey = Settings::Text("/local_des_key", Global::KEY);
    // The two layers come off in a fixed order: DES first, under the settings key or else
    // Global::KEY, then AES on its result. Trimming keeps a trailing line break in the resource
    // out of the encoded text.
    const std::string base64 = StringExtend::LoadEncryptionData(TrimAscii(*text), EncryptionType::DES, true, desKey);
    return StringExtend::LoadEncryptionData(base64, EncryptionType::AES, true);
  } catch (const Encryption::CryptoError& e) {
    Log::E("ProjectIDUtil: {0} does not decrypt: {1}", ProjectIDUtil::kResourcePath, e.what());
    return std::nullopt;
  }
}

std::optional<ProjectID> Load() {
  auto text = RecordText();
  if (!text) return std::nullopt;
  auto json = JsonText::ParseUnordered(*text);
  if (!json || !json->is_object()) {
    Log::E("ProjectIDUtil: {0} is not a JSON object", ProjectIDUtil::kResourcePath);
    return std::nullopt;
  }
  const nlohmann::json& overrides = Settings::All();
  // A JSON merge patch: a member given as null is removed from the record, nested objects are
  // merged member by member, and an array such as bannerInfo is replaced whole.
  if (auto it = overrides.find("project_id"); it != overrides.end() && it->is_object()) json->merge_patch(*it);
  ProjectID id;
  id.Read(RecordReader(*json));
  if (!S().serverOverride.empty()) id.m_debugUri = id.m_ReleaseUri = S().serverOverride;
  return id;
}

}  // namespace

std::optional<BannerHeightType> BannerHeightTypeFromName(const std::string& name) {
  if (name == "Short") return BannerHeightType::Short;
  if (name == "Mid") return BannerHeightType::Mid;
  if (name == "Long") return BannerHeightType::Long;
  return std::nullopt;
}

std::string ProjectID::DebugUri() const { return WithSlash(m_debugUri); }
std::string ProjectID::ReleaseUri() const { return WithSlash(m_ReleaseUri); }
std::string ProjectID::Universal_Links() const { return WithSlash(m_Universal_Links); }

std::map<BannerHeightType, std::string> ProjectID::GetbannerInfo() const {
  std::map<BannerHeightType, std::string> out;
  if (Global::readIDType == kReadAsset) {
    // When two entries have the same height, the later one wins.
    for (const auto& b : bannerInfo) out[b.bannerType] = b.bannerID;
  } else if (Global::readIDType == kReadJson) {
    for (const auto& [name, id] : bannerMap) {
      if (auto type = BannerHeightTypeFromName(name))
        out[*type] = id;
      else
        Log::E("ProjectID: unknown banner height {0}", name);
    }
  }
  return out;
}

void ProjectID::Read(const RecordReader& r) {
  m_debugUri = r.Text("m_debugUri");
  m_ReleaseUri = r.Text("m_ReleaseUri");
  m_Universal_Links = r.Text("m_Universal_Links");
  channel = r.Text("channel");
  m_wxAppID = r.Text("m_wxAppID");
  m_wxAppSecret = r.Text("m_wxAppSecret");
  gromoreAPPID = r.Text("gromoreAPPID");
  gromoreAPPName = r.Text("gromoreAPPName");
  rewardID = r.Text("rewardID");
  interstitialID = r.Text("interstitialID");
  quanPingID = r.Text("quanPingID");
  // Both banner collections are emptied first, so that reading into a used record does not mix old
  // placements with new ones.
  bannerInfo.clear();
  if (const nlohmann::json* list = r.Member("bannerInfo"); list && list->is_array()) {
    for (const auto& entry : *list) {
      if (!entry.is_object()) continue;
      RecordReader e(entry);
      bannerInfo.push_back({static_cast<BannerHeightType>(e.Int("bannerType")), e.Text("bannerID")});
    }
  }
  bannerMap.clear();
  if (const nlohmann::json* map = r.Member("bannerMap"); map && map->is_object())
    for (auto it = map->begin(); it != map->end(); ++it) bannerMap[it.key()] = RecordReader(*map).Text(it.key());
  xunFeiAPPKey = r.Text("xunFeiAPPKey");
  xunFeiAPPSecret = r.Text("xunFeiAPPSecret");
  xunFeiAppID = r.Text("xunFeiAppID");
  m_hsLicense = r.Text("m_hsLicense");
  m_hsAppID = r.Text("m_hsAppID");
  YM_APP_KEY = r.Text("YM_APP_KEY");
  OpenInstall_APP_KEY = r.Text("OpenInstall_APP_KEY");
  YM_Message = r.Text("YM_Message");
  YM_Master = r.Text("YM_Master");
  InternalPort = r.Text("InternalPort");
  InternalHeadUri = r.Text("InternalHeadUri");
}

// The pointer leads into the shared state: InitID may rewrite or remove the record behind it and
// Reset removes it, so fetch it again instead of keeping it.
const ProjectID* ProjectIDUtil::GetProjectID() {
  if (!S().loaded) InitID();
  return S().record ? &*S().record : nullptr;
}

void ProjectIDUtil::InitID() {
  S().record = Load();
  S().loaded = true;
}

void ProjectIDUtil::SetServerOverride(std::string baseUrl) {
  // A local server started again listens elsewhere: the loaded record follows it.
  if (S().record) S().record->m_debugUri = S().record->m_ReleaseUri = baseUrl;
  // Kept for later loads, which build a new record and apply the override again. The move comes
  // last because the assignment above still needs the text.
  S().serverOverride = std::move(baseUrl);
}

void ProjectIDUtil::Reset() { S() = State{}; }

}  // namespace ZarnGame

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
// Only the registration done by the initialiser matters; the value itself is not read.
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ZarnGame::ProjectIDUtil::Reset(); });
}  // namespace
