#pragma once
// Records to and from JSON text by member name. T brings its own to_json/from_json
// (for nlohmann::json or nlohmann::ordered_json); text is written as the app's JSON
// writer writes it (compact, non-ASCII as \u escapes).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "support/JsonText.h"

namespace ZarnGame::JsonUtil {

class JsonReaderUtil {
 public:
  // Nothing when the text is not JSON or does not read as a T.
  template <class T>
  static std::optional<T> JsonToData(std::string_view jsonData) {
    try {
      if constexpr (requires(const nlohmann::ordered_json& j) { j.get<T>(); }) {
        auto j = JsonText::Parse(jsonData);
        if (!j) return std::nullopt;
        return j->template get<T>();
      } else {
        auto j = JsonText::ParseUnordered(jsonData);
        if (!j) return std::nullopt;
        return j->template get<T>();
      }
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  }

  template <class T>
  static std::string DataToJson(const T& t) {
    if constexpr (requires { nlohmann::ordered_json(t); }) {
      return JsonText::Write(nlohmann::ordered_json(t));
    } else {
      return JsonText::Write(nlohmann::json(t));
    }
  }
};

}  // namespace ZarnGame::JsonUtil
