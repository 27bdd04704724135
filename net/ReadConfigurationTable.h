#pragma once
// Configuration tables shipped as encrypted text resources: upper-case hex of DES over
// the table's JSON, under the local data key or the table key (settings
// "local_des_key" and "table_des_key").
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "net/DataBase.h"

namespace ZarnGame {

class ReadConfigurationTable {
 public:
  // The table's JSON; nothing (logged) when the resource is missing, does not decrypt
  // or is not JSON.
  static std::optional<nlohmann::json> ConfigurationTable2Json(const std::string& simulatedData,
                                                               bool isNeedCustomDeskey);
  template <class T>
  static std::shared_ptr<T> ConfigurationTable2Json(const std::string& simulatedData, bool isNeedCustomDeskey) {
    auto json = ConfigurationTable2Json(simulatedData, isNeedCustomDeskey);
    return json ? ReadRecord<T>(*json) : nullptr;
  }
};

}  // namespace ZarnGame
