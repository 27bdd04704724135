/*
 * Turns percent-encoded query and form text into named values and back, and escapes text for HTML.
 * Parse cuts the text at '&', runs both halves of each pair through Decode and keeps the order, so
 * Find can then search the list by decoded name. The functions share no state; one malformed
 * escape makes the whole Parse fail.
 */
#include "server/WebText.h"

#include "platform/core/PercentEncoding.h"

namespace sandbox {
namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<std::string> WebText::Decode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it, while
      // "%41" passes and gives 4 * 16 + 1 = 65, 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string WebText::Encode(std::string_view text) { return platform::PercentEncode(text, platform::kModerationMarks); }

std::optional<std::vector<QueryItem>> WebText::Parse(std::string_view text) {
  std::vector<QueryItem> items;
  size_t start = 0;
  // With <=, an empty text or one ending in '&' gets a last pass whose part is empty and skipped.
  // "a=1&&b+c=%41&d" yields a="1", "b c"="A" (raw "%41") and d with an empty value.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty()) {
      const size_t eq = part.find('=');
      const std::string_view rawName = part.substr(0, eq);
      const std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
      auto name = Decode(rawName);
      auto value = Decode(rawValue);
      if (!name || !value) return std::nullopt;
      items.push_back({std::move(*name), std::string(rawValue), std::move(*value)});
    }
    start = end + 1;
  }
  return items;
}

// The first of duplicate names wins. The pointer points into items, so it is good only while that
// vector lives unchanged.
const QueryItem* WebText::Find(const std::vector<QueryItem>& items, std::string_view name) {
  for (const auto& item : items) {
    if (item.name == name) return &item;
  }
  return nullptr;
}

// One pass over the input, so the '&' of an entity just written is not escaped again.
std::string WebText::EscapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace sandbox
