/*
 * Reads loosely typed input, plain text or JSON values, as int, float or text, and words an
 * elapsed time as a short Chinese phrase. The public overloads are thin: text goes to ParseInt or
 * ParseFloat, and JSON goes to a template that switches on the stored type and hands strings to
 * those same parsers. A key lookup becomes a pointer from Member, so a missing key and a null
 * pointer take the same path to 0 or empty text. Failure travels as an empty optional and turns
 * into 0 only in the outer layer, which is how IntIf can still report it. Nothing here keeps state
 * between calls.
 */
#include "support/ExtendUtil.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "support/TextFormat.h"

namespace ExtendUtil {
namespace {

// The range from tab to carriage return also covers line feed, vertical tab and form feed. Bytes
// of 0x80 and above never match, whether char is signed or not, so UTF-8 text is not cut.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The result points into the caller's buffer and must not outlive it.
std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Collects the digits as a positive 64-bit number and applies the sign at the end: " -3 " is
// trimmed, the minus is noted, 3 is read and -3 returned.
std::optional<int> ParseInt(std::string_view text) {
  std::string_view s = TrimAscii(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Blank text and a lone sign end here; without this check they would read as 0.
  if (s.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
    // One more than the int maximum may pass, because 2147483648 is valid behind a minus. Testing
    // after each digit also keeps value far below the 64-bit limit however long the text is.
    if (value > int64_t{std::numeric_limits<int>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Turns down 2147483648 without a minus, which the loop let through.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

// Checks the whole grammar by hand before converting, because from_chars alone would also accept
// words such as "inf" and "nan".
std::optional<float> ParseFloat(std::string_view text) {
  std::string_view s = TrimAscii(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // digits [. [digits]] | . digits, then an optional exponent; nothing else.
  size_t i = 0, mantissaDigits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
  }
  // Rejects "." and "e5". It also guarantees that s is not empty, which s.front() below relies on.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    // An exponent mark needs digits after it, so "1e" and "1e+" fail.
    if (expDigits == 0) return std::nullopt;
  }
  // Leftover characters reject the whole text: "12px" stops at index 2 of 4 and does not read as
  // 12.
  if (i != s.size()) return std::nullopt;
  // from_chars takes neither a leading '+' nor a bare "5." / ".5" in every library; give it a plain form.
  std::string plain;
  plain.reserve(s.size() + 2);
  if (s.front() == '.') plain += '0';
  // A point with no digit after it gets a zero: "5." becomes "5.0" and "5.e3" becomes "5.0e3".
  for (size_t k = 0; k < s.size(); ++k) {
    plain += s[k];
    if (s[k] == '.' && (k + 1 == s.size() || !IsDigit(s[k + 1]))) plain += '0';
  }
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A number too large even for a double, such as "1e999", is reported as an error here.
  if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  // "1e39" fits a double but not a float, so it is refused before the cast.
  if (std::fabs(value) > FLT_MAX) return std::nullopt;
  float f = static_cast<float>(value);
  return negative ? -f : f;
}

// A double as the platform writes it: shortest round-trip digits, plain notation for
// exponents from -4 to 14, otherwise "1.5E+20" or "1E-05".
std::string FormatDouble(double d) {
  // NaN and the infinities must leave first: their to_chars form has no 'e', and the split below
  // depends on finding one.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Scientific form puts one digit before the point and always has an exponent, so 1234.5 arrives
  // as "1.2345e+03" and splits into digits "12345" and exponent 3.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  std::string sci(buf, end);
  bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  size_t e = sci.find('e');
  std::string digits = sci.substr(0, e);
  int exponent = std::stoi(sci.substr(e + 1));
  if (digits.size() > 1) digits.erase(1, 1);  // drop the point: "1.25" → "125"
  std::string out = negative ? "-" : "";
  // The exponent alone picks the notation: 1e14 is still written out in full, 1e15 becomes
  // "1E+15".
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exponent < 0 ? "E-" : "E+";
    int a = std::abs(exponent);
    if (a < 10) out += '0';
    out += std::to_string(a);
  } else if (exponent < 0) {
    // 0.00125 has digits "125" and exponent -3, so two zeros go between the point and the digits.
    out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
    // Whole values get no point: 1200 has digits "12" and exponent 3, so two zeros are appended.
    out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    // The point goes after exponent + 1 digits: "12345" with exponent 3 gives "1234.5".
    out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
  }
  return out;
}

// A template so that json and ordered_json share one reader; both use the same value_t. An empty
// result means unreadable, which callers can tell from a real 0.
template <class J>
std::optional<int> JsonToIntIf(const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::number_integer: {
      auto n = v.template get<int64_t>();
      if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
      return static_cast<int>(n);
    }
    case nlohmann::json::value_t::number_unsigned: {
      auto n = v.template get<uint64_t>();
      // The limit is cast to unsigned so that both sides compare as unsigned and huge values are
      // not mistaken for negative ones.
      if (n > static_cast<uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
      return static_cast<int>(n);
    }
    case nlohmann::json::value_t::number_float: {
      // Its text form is a whole number only when the value is whole.
      double d = v.template get<double>();
      if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
      // The range is tested before the cast, since converting a double outside the int range is
      // undefined.
      if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) return std::nullopt;
      return static_cast<int>(d);
    }
    // Text is stricter than a number here: the number 12.0 gives 12, but the text "12.0" gives
    // nothing because ParseInt takes no point.
    case nlohmann::json::value_t::string: return ParseInt(v.template get_ref<const std::string&>());
    default: return std::nullopt;
  }
}

template <class J>
int JsonToInt(const J& v) {
  return JsonToIntIf(v).value_or(0);
}

// Integers beyond 2^24 may be rounded, as a float cannot hold them all: 16777217 becomes 16777216.
template <class J>
float JsonToFloat(const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::number_integer: return static_cast<float>(v.template get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: return static_cast<float>(v.template get<uint64_t>());
    case nlohmann::json::value_t::number_float: {
      double d = v.template get<double>();
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return 0;
      return static_cast<float>(d);
    }
    case nlohmann::json::value_t::string: return ParseFloat(v.template get_ref<const std::string&>()).value_or(0.0f);
    default: return 0;
  }
}

template <class J>
std::string JsonToText(const J& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::string: return v.template get<std::string>();
    case nlohmann::json::value_t::number_integer: return std::to_string(v.template get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: return std::to_string(v.template get<uint64_t>());
    case nlohmann::json::value_t::number_float: return FormatDouble(v.template get<double>());
    case nlohmann::json::value_t::boolean: return v.template get<bool>() ? "True" : "False";
    case nlohmann::json::value_t::object:
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
      // Compact output with non-ASCII left as it is. The replace handler substitutes invalid
      // UTF-8, where the default handler would throw.
      return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    default: return {};
  }
}

// Uses find, so looking up a key never inserts it. The pointer refers into object and lasts only
// as long as that element does. A key that holds JSON null gives a pointer to that null, not
// nullptr.
template <class J>
const J* Member(const J& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

int ToInt(std::string_view text) { return ParseInt(text).value_or(0); }
// The null test comes first because a string_view must not be built from a null pointer.
int ToInt(const char* text) { return text ? ToInt(std::string_view(text)) : 0; }
int ToInt(const std::string& text) { return ToInt(std::string_view(text)); }
int ToInt(const std::optional<std::string>& text) { return text ? ToInt(std::string_view(*text)) : 0; }
int ToInt(const nlohmann::json& value) { return JsonToInt(value); }
int ToInt(const nlohmann::ordered_json& value) { return JsonToInt(value); }
int ToInt(const nlohmann::json* value) { return value ? JsonToInt(*value) : 0; }
int ToInt(const nlohmann::ordered_json* value) { return value ? JsonToInt(*value) : 0; }
int ToInt(const nlohmann::json& object, std::string_view key) { return ToInt(Member(object, key)); }
int ToInt(const nlohmann::ordered_json& object, std::string_view key) { return ToInt(Member(object, key)); }
std::optional<int> IntIf(const nlohmann::json& value) { return JsonToIntIf(value); }

float ToFloat(std::string_view text) { return ParseFloat(text).value_or(0.0f); }
float ToFloat(const char* text) { return text ? ToFloat(std::string_view(text)) : 0.0f; }
float ToFloat(const std::string& text) { return ToFloat(std::string_view(text)); }
float ToFloat(const std::optional<std::string>& text) { return text ? ToFloat(std::string_view(*text)) : 0.0f; }
float ToFloat(const nlohmann::json& value) { return JsonToFloat(value); }
float ToFloat(const nlohmann::ordered_json& value) { return JsonToFloat(value); }
float ToFloat(const nlohmann::json* value) { return value ? JsonToFloat(*value) : 0.0f; }
float ToFloat(const nlohmann::ordered_json* value) { return value ? JsonToFloat(*value) : 0.0f; }
float ToFloat(const nlohmann::json& object, std::string_view key) { return ToFloat(Member(object, key)); }
float ToFloat(const nlohmann::ordered_json& object, std::string_view key) { return ToFloat(Member(object, key)); }

std::string ToSelfString(const nlohmann::json& value) { return JsonToText(value); }
std::string ToSelfString(const nlohmann::ordered_json& value) { return JsonToText(value); }
std::string ToSelfString(const nlohmann::json* value) { return value ? JsonToText(*value) : std::string(); }
std::string ToSelfString(const nlohmann::ordered_json* value) { return value ? JsonToText(*value) : std::string(); }
std::string ToSelfString(const std::optional<std::string>& text) { return text.value_or(std::string()); }
std::string ToSelfString(const nlohmann::json& object, std::string_view key) { return ToSelfString(Member(object, key)); }
std::string ToSelfString(const nlohmann::ordered_json& object, std::string_view key) {
  return ToSelfString(Member(object, key));
}

// Names only the largest unit that is not zero and drops the rest, so 90 minutes gives "1小时前".
// Less than a second, or a negative time, leaves every unit at zero or below and gives "刚刚".
std::string ToTime(ZarnGame::Ticks elapsed) {
  constexpr int64_t kTicksPerMinute = 60 * ZarnGame::kTicksPerSecond;
  constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
  const int64_t t = elapsed.count();
  const int64_t days = t / ZarnGame::kTicksPerDay;
  const int64_t hours = t / kTicksPerHour % 24;
  const int64_t minutes = t / kTicksPerMinute % 60;
  const int64_t seconds = t / ZarnGame::kTicksPerSecond % 60;
  // The order matters: hours, minutes and seconds are remainders, so 25 hours must stop at one day
  // before its remaining hour is looked at.
  if (days > 0) return ZarnGame::Format("{0}天前", days);
  if (hours > 0) return ZarnGame::Format("{0}小时前", hours);
  if (minutes > 0) return ZarnGame::Format("{0}分钟前", minutes);
  if (seconds > 0) return ZarnGame::Format("{0}秒前", seconds);
  return "刚刚";
}

// The number counts 100 ns ticks, not seconds: 600000000 gives "1分钟前".
std::string ToTime(int64_t ticks) { return ToTime(ZarnGame::Ticks(ticks)); }

}  // namespace ExtendUtil
