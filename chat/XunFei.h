#pragma once
// The text moderation check every question passes before it goes to the app server: a
// signed JSON POST straight to the moderation service (/audit/v2/syncText). The endpoint
// is a setting ("/moderation/url"); the signed query comes from the app server (its
// moderation ticket, valid for a few minutes), which alone holds the secret. Settings that
// name the secret ("/moderation/access_key_secret", with access_key_id and app_id: the
// builds with ZARN_CLIENT_WECHAT_EXCHANGE) sign here instead. The secret and the
// signature never reach the log; only verdicts do.
//
// Only the service's own answer is a verdict. A service that stays unreachable, or
// answers something unreadable, gives no verdict at all: the caller must not treat the
// question as rejected.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "support/Singletons.h"
#include "platform/core/Task.h"
#include "support/DateTime.h"

// How one check ended.
enum class ModerationResultEnum { Pass, Reject, Unreachable };

class XunFei : public ZarnGame::ComponentSingletonAutoAdd<XunFei> {
 public:
  XunFei() = default;

  std::string url;       // the endpoint up to and including the "?" of the query
  std::string queryUrl;  // the signed address of the current check
  std::string accessKeyId;
  std::string appId;
  std::string utc;   // time stamp of the current check, before encoding
  std::string uuid;  // nonce of the current check
  bool isPass = false;  // verdict of the last finished request
  ModerationResultEnum result = ModerationResultEnum::Unreachable;  // how the last check ended
  int index = 0;        // failed attempts of the current check

  static constexpr int kMaxAttempts = 3;  // the first and two retries, after 1 and 2 seconds

  // True when the text may be sent; false when it was rejected or no verdict came.
  platform::Task<bool> XunFeiCheck(std::string content);
  // The whole outcome of one check: the service's verdict, or Unreachable when the
  // transfers failed three times or the answer could not be read.
  platform::Task<ModerationResultEnum> XunFeiVerdict(std::string content);
  // Posts the text to queryUrl, retrying a failed transfer after a growing wait, and sets
  // isPass and result.
  platform::Task<> SendRequest(std::string content);

  // URL-encoded Base64 of HMAC-SHA1 over the sorted, non-empty parameters.
  static std::string Signature(const std::string& secret, const std::map<std::string, std::string>& queryParam);
  // length characters from A-Z, a-z and 0-9, each drawn uniformly.
  static std::string GenerateRandomString(int length);

  // The service's URL encoding: letters, digits and -_.!*() stay, space becomes "+",
  // every other byte %XX (upper-case hex).
  static std::string UrlEncode(std::string_view text);
  // "2024-05-06T07:08:09+0000" for a universal time.
  static std::string FormatUtc(const ZarnGame::DateTime& utcTime);
  // The signed address for one check: encodedUtc is the encoded time stamp.
  static std::string BuildQueryUrl(const std::string& url, const std::string& accessKeyId,
                                   const std::string& accessKeySecret, const std::string& appId,
                                   const std::string& encodedUtc, const std::string& nonce);
  // The verdict of a service answer: nothing when the answer cannot be read or is one of
  // the service's errors (a code other than "000000").
  static std::optional<bool> VerdictOf(const std::string& body);

 private:
  void ReadSettings();
  // The app server's signed query; nothing when it gave none.
  static platform::Task<std::optional<std::string>> Ticket();
  platform::Task<ModerationResultEnum> Attempts(std::string address, std::string content);
  std::string accessKeySecret;
};
