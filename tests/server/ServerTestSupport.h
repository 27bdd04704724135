/*
 * Builds the requests the tests send and runs them through a Harness, so a test reads as a
 * sequence of client steps. PreAnswer opens a slot, and Ask sends that slot's chatId, skey and
 * chat_user back with the question. StartPlay and Claim pair up the same way through the play's
 * skey. The moderation helpers need no server call: they turn a time into a signed query string.
 */
#pragma once
// Helpers shared by the sandbox tests: app-like request bodies, answer texts and signed
// moderation queries.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string_view>
#include <string>

#include "crypto/Digest.h"
#include "platform/core/PercentEncoding.h"
#include "support/Settings.h"
#include "tests/server/SandboxHarness.h"

namespace sandbox_test {

// The answer as the app shows it: backslash + n pairs become line breaks.
inline std::string Shown(const std::string& answer) {
  std::string out;
  for (size_t i = 0; i < answer.size(); ++i) {
    // The bound check lets a lone backslash at the very end be copied as it is. The characters a,
    // backslash, n, b become a, line break, b.
    if (answer[i] == '\\' && i + 1 < answer.size() && answer[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += answer[i];
    }
  }
  return out;
}

inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  // tm counts years from 1900 and months from 0, so 2024-05-06 is stored as 124, 4, 6.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // -1 makes mktime work out daylight saving for that date; the 0 left by the initializer would
  // mean standard time and could shift a summer time by an hour.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(mktime(&t));
}

// The moderation service's URL encoding.
inline std::string ModerationEncode(const std::string& s) { return platform::PercentEncode(s, platform::kModerationMarks); }

inline std::string UtcStamp(std::chrono::system_clock::time_point t) {
  const time_t secs = std::chrono::system_clock::to_time_t(t);
  tm u{};
  gmtime_r(&secs, &u);
  char text[32];
  // The offset is literal text, true because gmtime_r filled the fields in UTC. The result is 24
  // characters long, as in 2024-05-06T07:08:09+0000.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+0000", &u);
  return text;
}

// A moderation query signed as the app signs it.
struct SignedModeration {
  // utc and signature are stored already percent-encoded, so Query() joins the fields as they are;
  // encoding them again would break the signature.
  std::string accessKeyId, appId, utc, uuid, signature;
  std::string Query() const {
    return "accessKeyId=" + accessKeyId + "&utc=" + utc + "&signature=" + signature + "&appId=" + appId + "&uuid=" + uuid;
  }
};

inline SignedModeration SignModeration(std::chrono::system_clock::time_point now) {
  SignedModeration s;
  s.accessKeyId = ZarnGame::Settings::Text("/moderation/access_key_id");
  s.appId = ZarnGame::Settings::Text("/moderation/app_id");
  s.utc = ModerationEncode(UtcStamp(now));
  s.uuid = "Ab3dEf6hIj9kLm2n";
  // The signature covers this exact string: names in alphabetical order and utc in its encoded
  // form. Query() lists the fields in another order, so the two strings cannot be shared.
  const std::string base = "accessKeyId=" + s.accessKeyId + "&appId=" + s.appId + "&utc=" + s.utc + "&uuid=" + s.uuid;
  // Base64 may contain +, / and =, so the signature is encoded before it goes into a query.
  s.signature = ModerationEncode(
      ZarnGame::Encryption::Digest::HmacSha1Base64(sandbox::SandboxConfig().Text("/moderation/access_key_secret"), base));
  return s;
}

struct Slot {
  std::string chatId, skey, chatUser;
  nlohmann::json data;
};

inline Slot PreAnswer(Harness& h, const Account& a, const std::string& chatId, const std::string& position = "chat",
                      const std::string& modelId = "", int tokenLimit = 0) {
  nlohmann::json body = {{"verifyinfo", Harness::VerifyInfo(a)}, {"role_id", ""}, {"chatId", chatId},
                         {"qa_postion", position}, {"id", modelId}};
  if (tokenLimit > 0) body["token_limit"] = std::to_string(tokenLimit);
  const ApiReply r = h.Call("REQ", body, a);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(r.Code(), 0) << r.Msg();
  return Slot{r.Data().value("chatId", ""), r.Data().value("skey", ""), r.Data().value("chat_user", ""), r.Data()};
}

inline ApiReply Ask(Harness& h, const Account& a, const Slot& slot, const nlohmann::json& context) {
  return h.Call("VEQ",
                {{"verifyinfo", Harness::VerifyInfo(a)}, {"question", context}, {"chat_user", slot.chatUser},
                 {"chatId", slot.chatId}, {"skey", slot.skey}},
                a);
}

inline nlohmann::json Context(std::initializer_list<std::pair<const char*, std::string>> entries) {
  // Starting from an array makes an empty call give [] and not null. Each entry becomes an object
  // with one key, such as {"user": "text"}, in conversation order.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [role, text] : entries) list.push_back({{role, text}});
  return list;
}

// A rewarded play as the app starts it, and the check that claims its reward.
struct Play {
  std::string skey;
  int code = 0;
};

inline Play StartPlay(Harness& h, const Account& a) {
  const ApiReply r = h.Call("5YH", {{"verifyinfo", Harness::VerifyInfo(a)}, {"adId", "ad-key"}}, a);
  // The code is handed back unchecked, so a test can also expect a refusal.
  return Play{r.Data().value("skey", ""), r.Code()};
}

inline ApiReply Claim(Harness& h, const Account& a, const std::string& skey, const std::string& sign) {
  return h.Call("XVX",
                {{"verifyinfo", Harness::VerifyInfo(a)}, {"Type", "UIRewardVideo"}, {"ADSource", "pangle"},
                 {"time", "1"}, {"key", "ad-key"}, {"VideoID", "v1"}, {"mEcpm", "12"}, {"mReqBiddingType", "1"},
                 {"bd_did", ""}, {"skey", skey}, {"sign", sign}},
                a);
}

}  // namespace sandbox_test
