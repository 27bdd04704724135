/*
 * Checks a signed moderation request and looks for blocked words in its text. Handle runs the
 * checks in a fixed order, and the first that fails decides the answer: method and size,
 * parameters, credentials, time stamp, signature, then body. ParseUtc and Sign serve the middle
 * steps. A wrong method or an oversized body gets an HTTP error status; other refusals are HTTP
 * 200 with a code in the JSON, so clients must read the code.
 */
#include "server/Moderation.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "crypto/Digest.h"
#include "server/WebText.h"
#include "support/JsonText.h"
#include "support/Settings.h"

namespace sandbox {

using ZarnGame::Encryption::Digest;

namespace {

// A null `data`, the default, leaves the member out entirely, as refusals do.
HttpResponse Answer(const char* code, const std::string& desc, const nlohmann::ordered_json& data = nullptr) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["code"] = code;
  j["desc"] = desc;
  if (!data.is_null()) j["data"] = data;
  j["sid"] = "zs" + Digest::HexLower(Digest::SecureRandom(8));
  return HttpResponse::Json(j.dump());
}

// Looks at every byte even after a difference, so the time taken does not show how much of a
// signature matched. Any differing bit stays set in `diff`.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// "utc=5&appId=a&uuid=&signature=x" is signed as "appId=a&utc=5". A repeated name keeps its last
// value, the same rule Handle follows for its parameters. A query that cannot be parsed signs the
// empty text.
std::string Moderation::Sign(const std::string& secret, const std::string& query) {
  std::map<std::string, std::string> sorted;
  if (auto items = WebText::Parse(query)) {
    for (const auto& item : *items) {
      if (item.name != "signature") sorted[item.name] = item.value;
    }
  }
  std::string base;
  for (const auto& [name, value] : sorted) {
    if (value.empty()) continue;
    base += name + "=" + WebText::Encode(value) + "&";
  }
  // Drops the trailing '&'; pop_back on an empty string is undefined.
  if (!base.empty()) base.pop_back();
  return Digest::HmacSha1Base64(secret, base);
}

long long Moderation::ParseUtc(const std::string& text) {
  int y, mo, d, h, mi, s, off;
  char sign = 0;
  int used = 0;
  // %n records how far the scan got without adding to the eight conversions, so comparing it with
  // the length refuses trailing text. The length of 24 forces full-width fields, since %2d would
  // also take one digit.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%4d%n", &y, &mo, &d, &h, &mi, &s, &sign, &off, &used) != 8 ||
      used != static_cast<int>(text.size()) || text.size() != 24 || (sign != '+' && sign != '-')) {
    return -1;
  }
  tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // The offset is read as one number, hhmm: "+0530" gives 530, so 5 hours and 30 minutes, 19800
  // seconds. A plus sign means local time is ahead of UTC, so it is subtracted.
  const long long offset = (off / 100) * 3600LL + (off % 100) * 60LL;
  return static_cast<long long>(timegm(&t)) - (sign == '+' ? offset : -offset);
}

HttpResponse Moderation::Handle(const HttpRequest& request) const {
  if (request.method != "POST") return HttpResponse::Text(405, "POST only\n");
  // One question and its context: no real text comes near this.
  if (request.body.size() > kMaxBody) return HttpResponse::Text(413, "body too large\n");
  auto items = WebText::Parse(request.query);
  if (!items) return Answer(kMissingParameter, "请求参数无法解析");
  std::map<std::string, std::string> params;
  for (const auto& item : *items) params[item.name] = item.value;
  for (const char* name : {"accessKeyId", "appId", "utc", "uuid", "signature"}) {
    // The subscript creates an absent parameter as empty, so absent and empty get the same answer.
    // The list's order decides which name is reported first.
    if (params[name].empty()) return Answer(kMissingParameter, std::string("缺少参数 ") + name);
  }
  if (params["accessKeyId"] != ZarnGame::Settings::Text("/moderation/access_key_id") ||
      params["appId"] != ZarnGame::Settings::Text("/moderation/app_id")) {
    return Answer(kUnknownCredential, "accessKeyId 或 appId 无效");
  }
  const long long stamp = ParseUtc(params["utc"]);
  // A negative setting counts as 0, which accepts only the exact second. With 300, a stamp 300
  // seconds off in either direction passes and 301 does not.
  const long long skew = std::max(0, config_.Int("/moderation/max_skew_seconds", 300));
  if (stamp < 0 || std::llabs(clock_.UnixSeconds() - stamp) > skew) return Answer(kStaleTime, "时间戳无效或已过期");
  // Sign gets the raw query and leaves the signature parameter out itself.
  const std::string expected = Sign(config_.Text("/moderation/access_key_secret"), request.query);
  if (!SameText(expected, params["signature"])) return Answer(kBadSignature, "签名校验失败");

  // A search, not a comparison, so that "application/json; charset=utf-8" passes too.
  if (request.Header("content-type").find("application/json") == std::string::npos) {
    return Answer(kBadBody, "请求体必须是 JSON");
  }
  auto body = ZarnGame::JsonText::ParseUnordered(request.body);
  if (!body || !body->is_object() || !body->contains("content") || !(*body)["content"].is_string()) {
    return Answer(kBadBody, "请求体缺少 content");
  }
  const std::string content = (*body)["content"].get<std::string>();
  nlohmann::ordered_json hits = nlohmann::ordered_json::array();
  const auto& words = config_.At("/moderation/blocked_words");
  if (words.is_array()) {
    for (const auto& w : words) {
      // Empty words are skipped because find reports them in every text, which would block
      // everything. A word is listed once however often it occurs, in the configuration's order.
      if (w.is_string() && !w.get<std::string>().empty() && content.find(w.get<std::string>()) != std::string::npos) {
        hits.push_back(w.get<std::string>());
      }
    }
  }
  nlohmann::ordered_json result = nlohmann::ordered_json::object();
  // A blocked text is still a successful call with code kOk; the verdict is only in "suggest".
  result["suggest"] = hits.empty() ? "pass" : "block";
  nlohmann::ordered_json detail = nlohmann::ordered_json::object();
  detail["content"] = content;
  detail["category_list"] = hits.empty() ? nlohmann::ordered_json::array()
                                         : nlohmann::ordered_json::array({{{"category", "contraband"}, {"word_list", hits}}});
  result["detail"] = detail;
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  data["result"] = result;
  return Answer(kOk, "成功", data);
}

}  // namespace sandbox
