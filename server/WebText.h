#pragma once
// URL and form text as the app and its outside services write them.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

struct QueryItem {
  std::string name;
  std::string raw;    // the value as it stands in the query, still encoded
  std::string value;  // decoded
};

class WebText {
 public:
  // Percent-decoding; '+' is a space when plusIsSpace (form bodies and query strings).
  // Nothing for a malformed escape.
  static std::optional<std::string> Decode(std::string_view text, bool plusIsSpace = true);
  // The moderation service's encoding: letters, digits and - _ . ! * ( ) stay, a space
  // becomes '+', every other byte %XX with upper-case hex.
  static std::string Encode(std::string_view text);
  // name=value pairs separated by '&' (a form body or a query string), in order.
  // Nothing when any part does not decode.
  static std::optional<std::vector<QueryItem>> Parse(std::string_view text);
  static const QueryItem* Find(const std::vector<QueryItem>& items, std::string_view name);
  static std::string EscapeHtml(std::string_view text);
};

}  // namespace sandbox
