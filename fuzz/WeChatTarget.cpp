// WeChat's answers as the app reads them: the access token, the profile, and the QR-code
// page's image address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "membership/WXLogin.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const std::string body(reinterpret_cast<const char*>(data), size);
  WXLoginInfo token;
  if (WXLogin::ReadLoginInfo(body, token) == WXLogin::Answer::Ok && (token.access_token.empty() || token.openid.empty()))
    __builtin_trap();
  UserInfo profile;
  if (WXLogin::ReadUserInfo(body, profile) == WXLogin::Answer::Ok && profile.openid.empty()) __builtin_trap();
  const std::string image = WXLogin::QrImageAddress(body);
  if (image.find('"') != std::string::npos) __builtin_trap();
  return 0;
}
