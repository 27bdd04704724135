#pragma once
// The app's JSON text: compact, members in their order, and pure ASCII: every
// character outside printable ASCII (controls, DEL and all non-ASCII) is written as
// \uXXXX with upper-case hex digits, characters above U+FFFF as a surrogate pair.
// Invalid UTF-8 in a text is written as \uFFFD. Reading never throws.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ZarnGame {

class JsonText {
 public:
  static std::string Write(const nlohmann::ordered_json& value);
  static std::string Write(const nlohmann::json& value);
  // A JSON string literal of text, quotes included.
  static std::string Quote(std::string_view text);

  // Nothing for invalid JSON, for empty text and for text nested deeper than
  // platform::kMaxJsonDepth (platform/core/JsonRead.h).
  static std::optional<nlohmann::ordered_json> Parse(std::string_view text);
  static std::optional<nlohmann::json> ParseUnordered(std::string_view text);
};

}  // namespace ZarnGame
