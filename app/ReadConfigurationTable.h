#pragma once
// Configuration tables shipped as encrypted text resources: DES (upper-case hex) over the
// table's JSON, under the local data key or the tables' own key (a setting).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace ZarnGame {

class ReadConfigurationTable {
 public:
  // The table's JSON; nothing when the resource is missing, does not decrypt or is not JSON.
  static std::optional<nlohmann::ordered_json> ConfigurationTableJson(const std::string& simulatedData,
                                                                      bool isNeedCustomDeskey);

  template <class T>
  static std::optional<T> ConfigurationTable2Json(const std::string& simulatedData, bool isNeedCustomDeskey) {
    auto json = ConfigurationTableJson(simulatedData, isNeedCustomDeskey);
    if (!json) return std::nullopt;
    try {
      return json->template get<T>();
    } catch (const nlohmann::json::exception&) {
      return std::nullopt;
    }
  }
};

}  // namespace ZarnGame
