/*
 * Keeps the server identity and the share address as texts in DataManager's store, with no copy
 * held here, so a read sees the last write. ForgetAccount empties that store, carries the device
 * identifiers across the wipe and clears the WeChat session held in memory.
 */
#include "account/ClientStoredServerData.h"

#include "account/EquipmentParametersData.h"
#include "account/WXLoginInfoBD.h"
#include "app/DataManager.h"

namespace ZarnGame::Data {
namespace {
const std::string kUserID = "userID";
const std::string kTokenID = "tokenID";
const std::string kShareUrl = "shareUrl";
}  // namespace

std::string ClientStoredServerData::UserID() { return DataManager::Inst()->GetStringValue(kUserID); }
void ClientStoredServerData::SetUserID(const std::string& value) {
  DataManager::Inst()->SaveStringValue(kUserID, value);
}

std::string ClientStoredServerData::TokenID() { return DataManager::Inst()->GetStringValue(kTokenID); }
bool ClientStoredServerData::IsIdentityText(const std::string& id) {
  if (id.empty() || id.size() > 256) return false;
  // Reading bytes as unsigned puts those from 0x80 up, such as UTF-8 text, under the 0x7f test.
  // "ab12" passes; "ab 12" fails on the blank.
  for (unsigned char c : id)
    if (c <= ' ' || c >= 0x7f || c == '"' || c == '[' || c == ']' || c == '{' || c == '}' || c == '\\') return false;
  return true;
}

void ClientStoredServerData::SetTokenID(const std::string& value) {
  DataManager::Inst()->SaveStringValue(kTokenID, value);
}

std::string ClientStoredServerData::ShareUrl() { return DataManager::Inst()->GetStringValue(kShareUrl); }
void ClientStoredServerData::SetShareUrl(const std::string& value) {
  DataManager::Inst()->SaveStringValue(kShareUrl, value);
}

// One missing half is enough: a stored user id with an empty token still answers true.
bool ClientStoredServerData::IsNotHaveClientData() { return UserID().empty() || TokenID().empty(); }

void ClientStoredServerData::ForgetAccount() {
  using E = EquipmentParametersData;
  struct Kept {
    std::string (*get)();
    void (*set)(const std::string&);
    std::string value;
  } kept[] = {{&E::Oaid, &E::SetOaid, {}}, {&E::Meid, &E::SetMeid, {}},   {&E::Imei1, &E::SetImei1, {}},
              {&E::Imei2, &E::SetImei2, {}}, {&E::Mac, &E::SetMac, {}}, {&E::Android_ID, &E::SetAndroid_ID, {}}};
  // All identifiers must be read before the wipe, because they sit in the preferences it deletes.
  for (Kept& k : kept) k.value = k.get();
  DataManager::Inst()->DeleteGameData();
  // Only known identifiers are written back, so an unknown one gets no empty entry.
  for (const Kept& k : kept)
    if (!k.value.empty()) k.set(k.value);
  // The WeChat session of the deleted user lives in memory only.
  WXLoginInfoBD::Access_token.clear();
  WXLoginInfoBD::Refresh_token.clear();
  WXLoginInfoBD::Openid.clear();
  WXLoginInfoBD::Unionid.clear();
}

}  // namespace ZarnGame::Data
