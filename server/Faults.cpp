/*
 * Turns the command line's fault options into a plan and builds the answers that plan calls for.
 * Add checks one option and stores it by name; FaultName maps a request path to that name, and
 * LegOf tells which service's answer form applies. For picks the entry from the name and the
 * request's number, which the caller counts, as the plan holds no counters. FaultAnswer then
 * builds the replacement, or returns nothing when the real answer is needed; for wrong types that
 * real answer goes through WithWrongTypes. App-server bodies are sealed under the request's own
 * key, the other services' are plain.
 */
#include "server/Faults.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "crypto/CryptoError.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "server/AppApi.h"
#include "support/JsonText.h"

namespace sandbox {

using ZarnGame::Encryption::CryptoError;
using ZarnGame::Encryption::Encrypt;
using ZarnGame::Encryption::Envelope;
using ordered_json = nlohmann::ordered_json;

namespace {

// Has ten digits, which the length check on COUNT in Add relies on.
constexpr int64_t kMaxCount = 1000000000;
// The error text for slow in Add spells this limit out as 3600, so change both together.
constexpr double kMaxSeconds = 3600;

// Long enough to get past the scrambler's segments, so it is the Base64 that fails.
const std::string& GarbageText() {
  // Built once, on the first call: 8 times 8 characters, 64 in all, none of them in the Base64
  // alphabet.
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 8; ++i) t += "#!~%&*?^";
    return t;
  }();
  return text;
}
constexpr const char* kNotJsonText = "服务暂时不可用，请稍后再试 (not JSON)";
constexpr const char* kNotHexText = "这不是十六进制的密文 (not DES hex)";

// False for empty text, so callers need no check of their own for a missing number. The unsigned
// char matters: isdigit is undefined for negative values, which bytes of UTF-8 text can be as
// plain char.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A whole number of at most 18 digits, optionally negative.
std::optional<int64_t> WholeNumber(std::string_view s) {
  // Eighteen digits fit in 64 bits, so strtoll cannot overflow and negating is harmless. A lone
  // "-" leaves no digits and is refused.
  const bool negative = !s.empty() && s.front() == '-';
  const std::string_view digits = negative ? s.substr(1) : s;
  if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
  const int64_t n = std::strtoll(std::string(digits).c_str(), nullptr, 10);
  return negative ? -n : n;
}

// DIGITS or DIGITS.DIGITS.
std::optional<double> Seconds(std::string_view s) {
  // Without a dot, find gives npos and substr(0, npos) is the whole text. "2.5" is checked as "2"
  // and "5"; ".5", "5." and "1.2.3" are refused, as is a sign, so the result is never negative.
  const size_t dot = s.find('.');
  if (!AllDigits(s.substr(0, dot)) || (dot != std::string_view::npos && !AllDigits(s.substr(dot + 1)))) {
    return std::nullopt;
  }
  return std::strtod(std::string(s).c_str(), nullptr);
}

bool PageName(const std::string& name) {
  return name == "privacyPolicy" || name == "privacyPolicy2" || name == "userAgreement" || name == "userAgreement2";
}

// The content type follows the service even when the body is deliberately not JSON, so a client
// sees the usual header around a broken body.
HttpResponse Body(Leg leg, std::string body) {
  if (leg == Leg::AppServer || leg == Leg::Page) return HttpResponse::Text(200, std::move(body));
  return HttpResponse::Json(std::move(body));
}

// Nothing only for an empty key; a failure to seal becomes a 500 instead of an exception.
// WithWrongTypes dereferences the result on the strength of that.
std::optional<HttpResponse> Sealed(const ordered_json& envelope, const std::string& key) {
  if (key.empty()) return std::nullopt;
  try {
    return HttpResponse::Text(200, Envelope::SealBody(ZarnGame::JsonText::Write(envelope), key));
  } catch (const CryptoError&) {
    return HttpResponse::Text(500, "cannot seal the answer\n");
  }
}

ordered_json ModerationAnswer(const std::string& code, const std::string& desc) {
  ordered_json j = ordered_json::object();
  j["code"] = code;
  j["desc"] = desc;
  j["sid"] = "zs" + RandomHex(8);
  return j;
}

// A message from the command line need not be UTF-8.
std::string Plain(const ordered_json& j) { return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace); }

}  // namespace

std::string FaultName(const std::string& path) {
  // Seven characters are "/v1/" and a three-character name: "/v1/VEQ" gives "VEQ".
  if (path.size() == 7 && path.rfind("/v1/", 0) == 0 && AppApi::HasPath(path.substr(4))) return path.substr(4);
  if (path == "/audit/v2/syncText") return "syncText";
  if (path == "/sns/oauth2/access_token") return "access_token";
  if (path == "/sns/userinfo") return "userinfo";
  if (path == "/connect/oauth2/desktop_code") return "desktop_code";
  if (path == "/connect/desktop_session") return "desktop_session";
  if (path == "/pay/desktop_confirm") return "desktop_confirm";
  // The size check keeps substr(1) from throwing on an empty path.
  if (path.size() > 1 && PageName(path.substr(1))) return path.substr(1);
  return {};
}

// Takes names as FaultName returns them, so a new fixed name has to be added to both functions.
Leg LegOf(const std::string& name) {
  if (name == "syncText") return Leg::Moderation;
  if (name == "access_token" || name == "userinfo" || name == "desktop_code" ||
      name == "desktop_session" || name == "desktop_confirm")
    return Leg::WeChat;
  if (AppApi::HasPath(name)) return Leg::AppServer;
  if (PageName(name)) return Leg::Page;
  return Leg::None;
}

// The plan changes only in the last step, so a refused option leaves the earlier entries as they
// were. `error` may be null.
bool FaultPlan::Add(std::string_view option, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "--fault " + std::string(option) + ": " + why;
    return false;
  };
  // The first '=' splits, so an error message may hold more of them: "VEQ=error:5:a=b" has the
  // kind "error:5:a=b".
  const size_t eq = option.find('=');
  if (eq == std::string_view::npos) return fail("want NAME[*COUNT]=KIND");
  std::string name(option.substr(0, eq));
  const std::string kind(option.substr(eq + 1));

  Fault f;
  f.kindText = kind;
  // The last '*' starts the COUNT unless it is also the first character. "**2" is the name "*"
  // with count 2, while "*" alone stays a name; "*2" stays whole too and is refused below with a
  // hint.
  if (const size_t star = name.rfind('*'); star != std::string::npos && star > 0) {
    const std::string count = name.substr(star + 1);
    // The length is tested before stoll runs, which would throw on a number too long for it. Zero
    // is refused because a stored count of 0 means every request.
    if (!AllDigits(count) || count.size() > 10 || std::stoll(count) < 1 || std::stoll(count) > kMaxCount) {
      return fail("COUNT must be a whole number from 1 to " + std::to_string(kMaxCount));
    }
    f.count = std::stoll(count);
    name.resize(star);
  }
  if (name.empty()) return fail("no NAME before the '='");
  // "*" stands for many paths and belongs to no single service, so it skips the lookup.
  if (name != "*" && LegOf(name) == Leg::None) {
    std::string why = "unknown NAME \"" + name +
                      "\": an app-server path such as VEQ, DSA or vxd, syncText, access_token, userinfo, a page "
                      "such as privacyPolicy, or *";
    if (name.front() == '*') why += " (the first COUNT requests of every app-server path: **COUNT)";
    return fail(why);
  }
  // Compared after the COUNT is cut off, so "VEQ*2=drop" and "VEQ=short" clash. Without this check
  // emplace would silently keep the first.
  if (entries_.count(name)) return fail(name + " has a fault already");

  static const std::map<std::string, Fault::Kind, std::less<>> kPlain = {
      {"garbage", Fault::Kind::Garbage}, {"short", Fault::Kind::Short},     {"nodes", Fault::Kind::NoDes},
      {"notjson", Fault::Kind::NotJson}, {"wrongtypes", Fault::Kind::WrongTypes}, {"nodata", Fault::Kind::NoData},
      {"empty", Fault::Kind::Empty},     {"http500", Fault::Kind::Http500}, {"drop", Fault::Kind::Drop},
  };
  // These kinds take no argument and must match whole; "drop:1" falls through to the unknown kind.
  if (auto it = kPlain.find(kind); it != kPlain.end()) {
    f.kind = it->second;
  } else if (kind == "slow" || kind.rfind("slow:", 0) == 0) {
    // "slow:" is five characters, so a bare "slow" or "slow:" yields no number and gets the
    // message about the wanted form.
    const auto seconds = kind.size() > 5 ? Seconds(std::string_view(kind).substr(5)) : std::nullopt;
    if (!seconds || *seconds <= 0 || *seconds > kMaxSeconds) {
      return fail("slow wants slow:SECONDS, more than 0 and at most 3600 (e.g. slow:2.5)");
    }
    f.kind = Fault::Kind::Slow;
    f.seconds = *seconds;
  } else if (kind == "error" || kind.rfind("error:", 0) == 0) {
    // The code starts at 6, after "error:". In "error:1102:a:b" the next colon is at 10, so the
    // code is "1102" and the message "a:b". For a bare "error" the search starts past the end and
    // finds nothing.
    const size_t colon = kind.find(':', 6);
    const auto code =
        colon == std::string::npos ? std::nullopt : WholeNumber(std::string_view(kind).substr(6, colon - 6));
    if (!code || *code < INT_MIN || *code > INT_MAX) {
      return fail(
          "error wants error:CODE:MSG, CODE a whole number (32 bits), MSG any text (e.g. error:1102:用户不存在)");
    }
    f.kind = Fault::Kind::Error;
    f.code = *code;
    f.message = kind.substr(colon + 1);
  } else {
    return fail("unknown KIND \"" + kind +
                "\": garbage, short, nodes, notjson, wrongtypes, nodata, empty, http500, drop, slow:SECONDS or "
                "error:CODE:MSG");
  }
  // Pages take only kinds that need neither a seal nor a JSON record.
  const bool pageKind = f.kind == Fault::Kind::Drop || f.kind == Fault::Kind::Http500 ||
                        f.kind == Fault::Kind::Empty || f.kind == Fault::Kind::Slow;
  if (LegOf(name) == Leg::Page && !pageKind) return fail("a page takes drop, http500, empty or slow:SECONDS");
  entries_.emplace(std::move(name), std::move(f));
  return true;
}

std::vector<std::string> FaultPlan::Describe() const {
  std::vector<std::string> lines;
  for (const auto& [name, f] : entries_) {
    std::string line = "fault " + name + ": " + f.kindText + ", ";
    if (f.count == 0) {
      line += "every request";
    } else {
      line += "first " + std::to_string(f.count) + (f.count == 1 ? " request" : " requests");
    }
    if (name == "*") line += " of each app-server path without a fault of its own";
    lines.push_back(std::move(line));
  }
  return lines;
}

// `nth` is the request's number under its own name, also when "*" answers for it. The pointer
// leads into the plan and is valid as long as the entry is.
const Fault* FaultPlan::For(const std::string& name, int64_t nth) const {
  auto it = entries_.find(name);
  // The wildcard steps in only when the name has no entry at all. With "VEQ*1=drop" and "*=short",
  // the second VEQ request is answered normally, as its used-up entry still hides "*".
  if (it == entries_.end() && LegOf(name) == Leg::AppServer) it = entries_.find("*");
  if (it == entries_.end()) return nullptr;
  if (it->second.count != 0 && nth > it->second.count) return nullptr;
  return &it->second;
}

// Nothing returned means the request must be handled for real; for WrongTypes the caller then
// distorts that answer.
std::optional<HttpResponse> FaultAnswer(const Fault& fault, Leg leg, const std::string& key) {
  using Kind = Fault::Kind;
  const bool app = leg == Leg::AppServer;
  switch (fault.kind) {
    case Kind::Slow:
    case Kind::WrongTypes: return std::nullopt;
    case Kind::Drop: return HttpResponse::Dropped();
    case Kind::Http500: return HttpResponse::Text(500, "internal error\n");
    case Kind::Empty: return Body(leg, {});
    case Kind::Garbage: return Body(leg, GarbageText());
    case Kind::Short: return Body(leg, "AbCdE");
    case Kind::NoDes:
      try {
        // No key is needed here: only the outer layer is applied, and the text inside fails at the
        // next step.
        return Body(leg, app ? Encrypt::EncodeStr(kNotHexText, false) : Encrypt::EncodeBase64String(kNotJsonText));
      } catch (const CryptoError&) {
        return HttpResponse::Text(500, "cannot scramble the answer\n");
      }
    case Kind::NotJson:
      if (!app) return Body(leg, kNotJsonText);
      if (key.empty()) return std::nullopt;
      try {
        return Body(leg, Envelope::SealBody(kNotJsonText, key));
      } catch (const CryptoError&) {
        return HttpResponse::Text(500, "cannot seal the answer\n");
      }
    case Kind::NoData:
      if (leg == Leg::Moderation) return Body(leg, ModerationAnswer("000000", "成功").dump());
      if (leg == Leg::WeChat) return Body(leg, "{}");
      return Sealed(ordered_json{{"code", 0}, {"msg", "成功"}, {"status", 1}}, key);
    case Kind::Error:
      // Moderation carries its code as a string, the other two as a number. Plain is used because
      // dump would throw on a message that is not UTF-8.
      if (leg == Leg::Moderation) return Body(leg, Plain(ModerationAnswer(std::to_string(fault.code), fault.message)));
      if (leg == Leg::WeChat) return Body(leg, Plain(ordered_json{{"errcode", fault.code}, {"errmsg", fault.message}}));
      return Sealed(ordered_json{{"code", fault.code}, {"msg", fault.message}, {"status", 0}}, key);
  }
  return std::nullopt;
}

// Member names and their order are kept, only values change: {"a":"x","n":5} becomes
// {"a":["x"],"n":{"value":5}}.
ordered_json WrongTyped(const ordered_json& record) {
  ordered_json out = ordered_json::object();
  for (const auto& [name, value] : record.items()) {
    ordered_json& v = out[name];
    switch (value.type()) {
      case ordered_json::value_t::string:
      case ordered_json::value_t::object:
        v = ordered_json::array();
        v.push_back(value);
        break;
      case ordered_json::value_t::number_integer:
      case ordered_json::value_t::number_unsigned:
      // The JSON library reads a braced list of pairs that start with a string as an object, hence
      // the double braces.
      case ordered_json::value_t::number_float: v = ordered_json{{"value", value}}; break;
      case ordered_json::value_t::boolean: v = value.get<bool>() ? "true" : "false"; break;
      case ordered_json::value_t::array: v = ordered_json{{"items", value}}; break;
      default: v = 0; break;
    }
  }
  return out;
}

HttpResponse WithWrongTypes(HttpResponse real, Leg leg, const std::string& key) {
  // Only a delivered 200 has a record to distort.
  if (real.status != 200 || real.drop) return real;
  if (leg == Leg::AppServer) {
    if (key.empty()) return real;
    std::optional<ordered_json> envelope;
    try {
      envelope = ZarnGame::JsonText::Parse(Envelope::OpenBody(real.body, key));
    } catch (const CryptoError&) {
      return real;
    }
    // The order matters: contains comes before the subscript, which would otherwise add a null
    // "data" to the envelope. Envelopes without a record, such as errors, pass unchanged.
    if (!envelope || !envelope->is_object() || !envelope->contains("data") || !(*envelope)["data"].is_object()) {
      return real;
    }
    (*envelope)["data"] = WrongTyped((*envelope)["data"]);
    // The key was found non-empty above, so Sealed holds a response here.
    return *Sealed(*envelope, key);
  }
  auto answer = ZarnGame::JsonText::Parse(real.body);
  if (!answer || !answer->is_object()) return real;
  // Moderation keeps its record under "data"; a WeChat answer is itself the record, so its
  // top-level members change.
  if (leg == Leg::Moderation) {
    if (!answer->contains("data") || !(*answer)["data"].is_object()) return real;
    (*answer)["data"] = WrongTyped((*answer)["data"]);
  } else {
    *answer = WrongTyped(*answer);
  }
  // Only the body is replaced; status, content type and headers stay those of the real answer.
  real.body = Plain(*answer);
  return real;
}

}  // namespace sandbox
