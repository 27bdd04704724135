/*
 * Writes JSON values as compact ASCII text and reads text back into an optional value. Both json
 * types share the WriteImpl and ParseImpl templates, the latter leaving the parsing to
 * platform::ReadJson. AppendString does the quoting for object keys, string values and Quote
 * alike, so they escape identically.
 */
#include "support/JsonText.h"

#include <vector>

#include "platform/core/JsonRead.h"
#include "support/Utf16.h"

namespace ZarnGame {
namespace {

// Writes the low 16 bits only, so a larger code point must be split before the call.
void AppendEscape(std::string& out, unsigned unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\\u";
  out += kHex[(unit >> 12) & 0xF];
  out += kHex[(unit >> 8) & 0xF];
  out += kHex[(unit >> 4) & 0xF];
  out += kHex[unit & 0xF];
}

void AppendString(std::string& out, std::string_view s) {
  out += '"';
  // Progress depends on Decode reporting a length of at least 1.
  for (size_t i = 0; i < s.size();) {
    Utf16::CodePoint cp = Utf16::Decode(s, i);
    i += cp.length;
    char32_t c = cp.value;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (c > 0xFFFF) {
      // JSON escapes are UTF-16 units, so this becomes a surrogate pair: U+1F600 leaves 0xF600,
      // giving D83D and DE00.
      char32_t v = c - 0x10000;
      AppendEscape(out, 0xD800 + (v >> 10));
      AppendEscape(out, 0xDC00 + (v & 0x3FF));
    } else {
      AppendEscape(out, c);
    }
  }
  out += '"';
}

// Iterative, so that deeply nested input cannot exhaust the stack.
template <class J>
std::string WriteImpl(const J& root) {
  std::string out;
  // One open object or array. It points into root, which must stay unchanged during the write.
  struct Frame {
    const J* node;
    typename J::const_iterator it;
    bool first;
  };
  std::vector<Frame> stack;
  auto writeValue = [&](const J& v) {
    switch (v.type()) {
      case nlohmann::json::value_t::object:
      case nlohmann::json::value_t::array:
        out += v.is_object() ? '{' : '[';
        stack.push_back(Frame{&v, v.cbegin(), true});
        break;
      case nlohmann::json::value_t::string: AppendString(out, v.template get_ref<const typename J::string_t&>()); break;
      case nlohmann::json::value_t::boolean: out += v.template get<bool>() ? "true" : "false"; break;
      case nlohmann::json::value_t::number_integer:
      case nlohmann::json::value_t::number_unsigned:
      case nlohmann::json::value_t::number_float:
      case nlohmann::json::value_t::binary: out += v.dump(); break;
      default: out += "null"; break;
    }
  };
  writeValue(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.it == top.node->cend()) {
      out += top.node->is_object() ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    // Advance before writing the value: a push may move the frames and leave top dangling.
    auto it = top.it++;
    if (top.node->is_object()) {
      AppendString(out, it.key());
      out += ':';
    }
    writeValue(*it);  // may push: `top` is not used after this
  }
  return out;
}

template <class J>
std::optional<J> ParseImpl(std::string_view text) {
  if (text.empty()) return std::nullopt;
  J value = platform::ReadJson<J>(text);
  // A discarded value is how nlohmann marks failed parsing without an exception.
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace

std::string JsonText::Write(const nlohmann::ordered_json& value) { return WriteImpl(value); }
std::string JsonText::Write(const nlohmann::json& value) { return WriteImpl(value); }

std::string JsonText::Quote(std::string_view text) {
  std::string out;
  AppendString(out, text);
  return out;
}

std::optional<nlohmann::ordered_json> JsonText::Parse(std::string_view text) {
  return ParseImpl<nlohmann::ordered_json>(text);
}

std::optional<nlohmann::json> JsonText::ParseUnordered(std::string_view text) {
  return ParseImpl<nlohmann::json>(text);
}

}  // namespace ZarnGame
