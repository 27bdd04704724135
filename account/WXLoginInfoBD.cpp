/*
 * Reads and writes the WeChat display name and head image address through DataManager. The sign-in
 * tokens are static members that these functions do not touch;
 * ClientStoredServerData::ForgetAccount clears them separately.
 */
#include "account/WXLoginInfoBD.h"

#include "app/DataManager.h"

namespace {
constexpr const char* kNickName = "nickName";
constexpr const char* kWxHeadImgurl = "wxHeadImgurl";
}  // namespace

std::string WXLoginInfoBD::NickName() { return ZarnGame::DataManager::Inst()->GetStringValue(kNickName, ""); }
void WXLoginInfoBD::SetNickName(const std::string& value) {
  ZarnGame::DataManager::Inst()->SaveStringValue(kNickName, value);
}
std::string WXLoginInfoBD::WxHeadImgurl() { return ZarnGame::DataManager::Inst()->GetStringValue(kWxHeadImgurl, ""); }
void WXLoginInfoBD::SetWxHeadImgurl(const std::string& value) {
  ZarnGame::DataManager::Inst()->SaveStringValue(kWxHeadImgurl, value);
}
