/*
 * Asks a moderation service about a text and reduces the outcome to pass, reject or unreachable.
 * XunFeiVerdict reads the settings, obtains a signed query from Ticket or signs one itself when a
 * secret is set, and stores the address in queryUrl; SendRequest then runs Attempts to post the
 * text and records the result. The address must be ready before SendRequest, and the fields
 * describe one check at a time. Because the component can vanish during a wait, the code looks it
 * up again through its handle after suspending.
 */
#include "chat/XunFei.h"

#include <cstdio>
#include <random>
#include <stdexcept>

#include "crypto/Digest.h"
#include "net/HttpManager.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/SerParaAppend.h"
#include "net/ServerSheets.h"
#include "net/WWWFormUtil.h"
#include "platform/core/Awaitables.h"
#include "platform/core/Engine.h"
#include "platform/core/PercentEncoding.h"
#include "platform/net/HttpClient.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/RetryBackoff.h"
#include "support/Settings.h"
#include "support/TimeUtil.h"

using ZarnGame::Log;

namespace {
// The platform's error text may quote the address, whose query holds the signature.
std::string Redacted(std::string text) {
  // Cuts from the parameter name to the next blank or quote, so whatever follows it in the query
  // goes too: "x?accessKeyId=a&signature=b failed" becomes "x?... failed". The search resumes
  // behind the inserted dots.
  for (size_t at = text.find("accessKeyId="); at != std::string::npos; at = text.find("accessKeyId=", at)) {
    size_t end = text.find_first_of(" \t\r\n\"'", at);
    if (end == std::string::npos) end = text.size();
    text.replace(at, end - at, "...");
    at += 3;
  }
  return text;
}
}  // namespace

std::string XunFei::UrlEncode(std::string_view text) { return platform::PercentEncode(text, platform::kModerationMarks); }

std::string XunFei::FormatUtc(const ZarnGame::DateTime& t) {
  char buffer[40];
  // The offset is a fixed text, so t must already be universal time. The result has 25 characters
  // with the colon at index 22, which is size - 3, the one erased below.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d+00:00", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::string text = buffer;
  // The service wants the offset without its colon: "+0000".
  text.erase(text.size() - 3, 1);
  return text;
}

// Values are signed exactly as passed in, so a value that is sent encoded must be encoded before
// it comes here. With appId "a", an empty utc and uuid "n" the signed text is "appId=a&uuid=n".
std::string XunFei::Signature(const std::string& secret, const std::map<std::string, std::string>& queryParam) {
  std::map<std::string, std::string> sorted = queryParam;  // std::map keeps keys ascending
  sorted.erase("signature");
  std::string base;
  for (const auto& [key, value] : sorted) {
    if (value.empty()) continue;
    base += key + "=" + value + "&";
  }
  if (!base.empty()) base.pop_back();
  // Base64 may contain "+", "/" and "=", which would change meaning inside a query, hence the
  // encoding.
  return UrlEncode(ZarnGame::Encryption::Digest::HmacSha1Base64(secret, base));
}

std::string XunFei::GenerateRandomString(int length) {
  static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // Both bounds are inclusive, so the last index is size - 1: 0 to 61 for the 62 characters.
  std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1);
  std::string out;
  for (int i = 0; i < length; ++i) out.push_back(kChars[pick(random)]);
  return out;
}

std::string XunFei::BuildQueryUrl(const std::string& url, const std::string& accessKeyId,
                                  const std::string& accessKeySecret, const std::string& appId,
                                  const std::string& encodedUtc, const std::string& nonce) {
  const std::map<std::string, std::string> params = {
      {"accessKeyId", accessKeyId}, {"appId", appId}, {"utc", encodedUtc}, {"uuid", nonce}};
  const std::string signature = Signature(accessKeySecret, params);
  // The parts are joined without further encoding: the time stamp and nonce arrive encoded and
  // Signature encodes its own result, so encoding here would do it twice. The order differs from
  // the signed text, which is sorted by key.
  return url + "accessKeyId=" + accessKeyId + "&utc=" + encodedUtc + "&signature=" + signature + "&appId=" + appId +
         "&uuid=" + nonce;
}

std::optional<bool> XunFei::VerdictOf(const std::string& body) {
  auto reply = ZarnGame::JsonText::Parse(body);
  if (!reply || !reply->is_object()) return std::nullopt;
  // Only a successful answer carries a verdict; any other code is the service's own
  // error (credentials, time stamp, signature, body, overload), which says nothing about
  // the text.
  auto code = reply->find("code");
  if (code == reply->end() || !code->is_string() || code->get<std::string>() != "000000") return std::nullopt;
  const nlohmann::ordered_json::json_pointer path("/data/result/suggest");
  // On a mutable document the pointer access below would create a missing member as null, and that
  // would read as a rejection instead of no verdict.
  if (!reply->contains(path)) return std::nullopt;
  const auto& suggest = (*reply)[path];
  // Once the member exists, anything but the string "pass" counts as a rejection, including a
  // value that is not a string.
  return suggest.is_string() && suggest.get<std::string>() == "pass";
}

// Runs at the start of each check, so a changed setting takes effect with the next one and values
// put into these fields by hand are overwritten.
void XunFei::ReadSettings() {
  url = ZarnGame::Settings::Text("/moderation/url");
  accessKeyId = ZarnGame::Settings::Text("/moderation/access_key_id");
  accessKeySecret = ZarnGame::Settings::Text("/moderation/access_key_secret");
  appId = ZarnGame::Settings::Text("/moderation/app_id");
}

// Folds a rejection and an outage into false; a caller that must tell them apart uses
// XunFeiVerdict.
platform::Task<bool> XunFei::XunFeiCheck(std::string content) {
  const ModerationResultEnum verdict = co_await XunFeiVerdict(std::move(content));
  co_return verdict == ModerationResultEnum::Pass;
}

platform::Task<ModerationResultEnum> XunFei::XunFeiVerdict(std::string content) {
  ReadSettings();
  auto alive = SelfHandle<XunFei>();
  index = 0;
  if (accessKeySecret.empty()) {
    std::optional<std::string> query = co_await Ticket();
    XunFei* self = alive.Get();
    if (!self) throw std::runtime_error("moderation: the checker is gone");
    if (!query) {
      // No signed query, no verdict: an outage, not a rejection.
      Log::W("XunFei: no verdict (the app server gave no moderation ticket)");
      // This way out never reaches SendRequest, so both outcome fields are set here; otherwise
      // they would still show the previous check.
      self->result = ModerationResultEnum::Unreachable;
      self->isPass = false;
      co_return self->result;
    }
    self->queryUrl = self->url + *query;
  } else {
    // Nothing suspends on this branch, so the members can be used directly. Time stamp and nonce
    // are made once per check, and retries repeat them.
    utc = FormatUtc(ZarnGame::TimeUtil::UtcNow());
    const std::string encodedUtc = UrlEncode(utc);
    uuid = UrlEncode(GenerateRandomString(16));
    queryUrl = BuildQueryUrl(url, accessKeyId, accessKeySecret, appId, encodedUtc, uuid);
  }
  co_await alive.Get()->SendRequest(std::move(content));
  XunFei* self = alive.Get();
  if (!self) throw std::runtime_error("moderation: the checker is gone");
  co_return self->result;
}

platform::Task<std::optional<std::string>> XunFei::Ticket() {
  // A session the server refused is mended by signing in again, once, as for a question.
  for (int round = 0; round < 2; ++round) {
    platform::net::Form form;
    try {
      // Built anew in each round, so the second body is made after the new sign-in.
      form = ZarnGame::WWWFormUtil::CustomData(SerParaAppend::CustomDefaulVeryInfo());
    } catch (const std::exception& e) {
      Log::E("XunFei: the ticket body could not be made: {0}", e.what());
      co_return std::nullopt;
    }
    // Shared between this coroutine and the callbacks, so each callback has a valid target
    // whenever it runs.
    auto query = std::make_shared<std::string>();
    auto refused = std::make_shared<bool>(false);
    // Made outside the co_await: its arguments are not temporaries of the suspension. The
    // request engine's own retries cover a failed transfer; a refusal is no ticket.
    platform::Task<> request = HttpManager::Inst()->GetServerDataWithFormAsync<ModerationTicket>(
        SAccount::moderationTicket(), std::move(form),
        [query](ZarnGame::HttpCallBackArgs* args) {
          if (auto ticket = args ? args->Json2T<ModerationTicket>() : nullptr) *query = ticket->query;
        },
        false, [refused](ZarnGame::HttpCallBackArgs* args) { *refused = args && args->IsIdentityRefused(); });
    co_await request;
    if (!query->empty()) co_return *query;
    // Only a refusal in round 0 leads to a new sign-in and round 1. A refusal in round 1, or an
    // empty answer for another reason, ends without a ticket.
    if (!*refused || round > 0) break;
    Log::W("XunFei: the server refused the session for a ticket; signing in again");
    // Turns the sign-in callback into something to await; false means no new session was stored,
    // so a second round would be pointless.
    platform::Completion<bool> signedIn;
    RequestWeb::RequestSilentReLogin([signedIn](bool stored) mutable { signedIn.Set(stored); });
    if (!co_await signedIn) break;
  }
  co_return std::nullopt;
}

platform::Task<> XunFei::SendRequest(std::string content) {
  auto alive = SelfHandle<XunFei>();
  const ModerationResultEnum verdict = co_await Attempts(queryUrl, std::move(content));
  // If the component is gone the verdict is dropped quietly here; XunFeiVerdict makes its own test
  // and throws.
  if (XunFei* self = alive.Get()) {
    self->result = verdict;
    self->isPass = verdict == ModerationResultEnum::Pass;
  }
}

// Address and text are taken by value, so they outlive the waits and each retry posts the same
// request even if queryUrl changes.
platform::Task<ModerationResultEnum> XunFei::Attempts(std::string address, std::string content) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["content"] = content;
  body["is_match_all"] = 1;
  const std::string json = ZarnGame::JsonText::Write(body);
  auto alive = SelfHandle<XunFei>();
  while (true) {
    platform::net::HttpRequest request;
    request.method = platform::net::HttpMethod::Post;
    request.url = address;
    request.body = json;
    request.contentType = "application/json";
    request.SetHeader("Content-Type", "application/json");
    platform::net::HttpResponse response = co_await platform::net::SendAsync(platform::net::Http(), request);
    XunFei* self = alive.Get();
    if (!self) throw std::runtime_error("moderation: the checker is gone");
    if (!response.Ok()) {
      ++self->index;
      Log::W("XunFei: attempt {0} failed: {1}", self->index, Redacted(response.error));
      // After failure 1 the wait is step 0 of the backoff, after failure 2 it is step 1; failure 3
      // equals kMaxAttempts and gives up.
      if (self->index < kMaxAttempts) {
        // The same signed request again, after the growing wait: never a burst.
        co_await platform::WaitSeconds(ZarnGame::RetryBackoffSeconds(self->index - 1));
        if (!alive.Get()) throw std::runtime_error("moderation: the checker is gone");
        continue;
      }
      self->index = 0;
      Log::W("XunFei: no verdict (service unreachable)");
      co_return ModerationResultEnum::Unreachable;
    }
    std::optional<bool> verdict = VerdictOf(response.body);
    self->index = 0;
    // A reply that arrived but holds no verdict is not retried; only failed transfers are.
    if (!verdict) {
      Log::E("XunFei: no verdict (the service's answer cannot be read)");
      co_return ModerationResultEnum::Unreachable;
    }
    Log::I("XunFei: verdict {0}", *verdict);
    co_return *verdict ? ModerationResultEnum::Pass : ModerationResultEnum::Reject;
  }
}
