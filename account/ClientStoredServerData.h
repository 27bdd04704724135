#pragma once
// The server identity of this device: the user id and session token the app server
// gave, and the share page address. Each is a stored preference text; reading reads
// the store, writing writes it at once.
#include <string>

namespace ZarnGame::Data {

class ClientStoredServerData {
 public:
  static std::string UserID();
  static void SetUserID(const std::string& value);
  // At least 8 characters once set (the request authorization uses the first 8).
  static std::string TokenID();
  static void SetTokenID(const std::string& value);
  // A user id or token as the server issues them: printable ASCII without blanks, quotes,
  // brackets, braces or backslashes, at most 256 characters. A member of another type
  // reads as none of these, so a distorted answer never becomes the stored identity.
  static bool IsIdentityText(const std::string& id);
  // Default: the service's share page (the setting "share_url"). Nothing in the app writes it.
  static std::string ShareUrl();
  static void SetShareUrl(const std::string& value);

  // True while the stored user id or token id is empty: the device must register.
  static bool IsNotHaveClientData();

  // After the server deleted the account: wipes everything this device kept of its user
  // (every stored preference and every file of the data directory: the identity, the
  // WeChat profile, saved chats, a pending order, the agreement and guide flags), so the
  // next sign-in registers a new user as on a first start. The device identifiers are the
  // device's own, not the user's: they stay for that registration.
  static void ForgetAccount();
};

}  // namespace ZarnGame::Data
