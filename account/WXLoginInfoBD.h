#pragma once
// The bound WeChat identity. The display name and the head image address are stored
// preferences, read from the store on every access; sign-in writes them from the user
// record. The tokens of a WeChat sign-in are kept in memory only.
#include <string>

class WXLoginInfoBD {
 public:
  static std::string NickName();
  static void SetNickName(const std::string& value);
  static std::string WxHeadImgurl();
  static void SetWxHeadImgurl(const std::string& value);

  static inline std::string Access_token;
  static inline std::string Refresh_token;
  static inline std::string Openid;
  static inline std::string Unionid;
  static inline std::string Errcode;
};
