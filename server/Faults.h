#pragma once
// Answers that go wrong on purpose (zarn-server --fault NAME[*COUNT]=KIND), so that
// every failure path of a client can be driven end to end.
//
// NAME is an app-server path under "v1/" ("VEQ", "DSA", "vxd", ...), "syncText" (the
// moderation service), "access_token" or "userinfo" (the WeChat legs), an agreement page
// ("privacyPolicy", "privacyPolicy2", "userAgreement", "userAgreement2": KIND drop,
// http500, empty or slow:SECONDS, a server that takes the page's connection and answers
// late or never), or "*" for every
// app-server path without an entry of its own. "*COUNT" limits the entry to the first
// COUNT requests of that name; later ones are answered as usual. Every request of a name
// counts, faulted or not, and "*" counts each path it covers on its own, so "**2=drop"
// drops the first two requests of every such path.
//
// KIND, for the app server (whose answers are sealed: DES under the request key, then
// scrambled):
//   garbage         a body of characters outside Base64
//   short           the 5-character body "AbCdE"
//   nodes           a valid scramble of text that is not DES hex
//   notjson         both layers, sealed as real answers are, around text that is not JSON
//   wrongtypes      the real answer's envelope, every member of "data" of a wrong type
//   nodata          a success envelope without "data"
//   empty           HTTP 200 with an empty body
//   http500         HTTP 500
//   drop            the connection is closed without an answer; the same request again,
//                   byte for byte (a network stack resends by itself when a connection
//                   closes before any answer), is the same call: dropped again, uncounted
//   slow:SECONDS    the request is handled and answered normally after SECONDS (up to
//                   3600, fractions allowed) of the sandbox clock; other connections go on
//   error:CODE:MSG  an error envelope {"code":CODE,"msg":MSG,"status":0}; MSG may hold ':'
// The moderation and WeChat legs answer plain JSON: garbage, short, nodes (Base64 of
// plain text) and notjson (plain text) are bodies that are not JSON; nodata is a success
// answer without its record ({"code":"000000","desc":"成功","sid":…} for moderation,
// {} for WeChat); error:CODE:MSG is the service's own error form ({"code":"CODE",
// "desc":MSG,"sid":…} for moderation, {"errcode":CODE,"errmsg":MSG} for WeChat);
// wrongtypes replaces every member of moderation's "data" and every member of a WeChat
// answer; the others are as above.
//
// Wrong types, member by member (one level deep): a string becomes an array holding it,
// a number an object {"value": number}, a boolean the string "true" or "false", an
// object an array holding it, an array an object {"items": array}, null the number 0.
//
// Side effects: a faulted request is never handled, so it changes nothing in the store
// (a dropped DSA signs no one in, a garbled VEQ spends no question and leaves its slot
// open), except for the two kinds that pass the real answer on: slow (handled late) and
// wrongtypes (handled, then distorted), whose effects are those of the real request.
// An app-server fault that must seal (notjson, nodata, error, wrongtypes) needs the
// request's "key" header; a request without a readable one is handled as usual.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/HttpTypes.h"

namespace sandbox {

struct Fault {
  enum class Kind { Garbage, Short, NoDes, NotJson, WrongTypes, NoData, Empty, Http500, Drop, Slow, Error };
  Kind kind = Kind::Http500;
  int64_t count = 0;     // the first `count` requests of the name; 0: all of them
  double seconds = 0;    // slow
  int64_t code = 0;      // error
  std::string message;   // error
  std::string kindText;  // KIND as given, for the log
};

// The services a request can be for; each has its own form of answer.
enum class Leg { None, AppServer, Moderation, WeChat, Page };

// The --fault entries, by name.
class FaultPlan {
 public:
  // Adds one NAME[*COUNT]=KIND. False, with *error saying what is wrong, for a value of
  // another form, an unknown name or kind, a COUNT or SECONDS out of range, a CODE that
  // is not a whole number, or a name given twice.
  bool Add(std::string_view option, std::string* error);
  bool Empty() const { return entries_.empty(); }
  // One line per entry, for the start-up log: "VEQ: drop, first 1 request".
  std::vector<std::string> Describe() const;

  // The fault for the nth request (from 1) of `name`, if any.
  const Fault* For(const std::string& name, int64_t nth) const;

 private:
  std::map<std::string, Fault> entries_;
};

// The name faults and the request log use for a request path: "VEQ" for "/v1/VEQ",
// "syncText", "access_token", "userinfo"; empty for any other path.
std::string FaultName(const std::string& path);
Leg LegOf(const std::string& name);

// The answer of a fault that replaces the real one; nothing for slow and wrongtypes,
// which pass the real answer on, and for a fault that must seal without a key.
// `key` is the app-server request key (8 letters), empty when unreadable.
std::optional<HttpResponse> FaultAnswer(const Fault& fault, Leg leg, const std::string& key);
// The real answer with the members of its record given wrong types; anything else
// (an error, a body that does not open) passes unchanged.
HttpResponse WithWrongTypes(HttpResponse real, Leg leg, const std::string& key);
// Every member of `record` (an object) given a value of another JSON type.
nlohmann::ordered_json WrongTyped(const nlohmann::ordered_json& record);

}  // namespace sandbox
