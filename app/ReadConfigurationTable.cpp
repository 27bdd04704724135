/*
 * Loads a table's text, trims its end, decrypts it with the chosen key and parses the JSON, giving
 * nothing as soon as a step fails.
 */
#include "app/ReadConfigurationTable.h"

#include "app/Global.h"
#include "net/crypto/StringExtend.h"
#include "support/JsonText.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/Settings.h"

namespace ZarnGame {

std::optional<nlohmann::ordered_json> ReadConfigurationTable::ConfigurationTableJson(const std::string& simulatedData,
                                                                                     bool isNeedCustomDeskey) {
  std::string cipher;
  bool found = false;
  LoadManager::Inst()->LoadConfig(simulatedData, [&](const std::string& text) {
    cipher = text;
    found = true;
  });
  // The flag is tested right after the call, so this relies on LoadConfig running the callback
  // before it returns.
  if (!found) return std::nullopt;
  // Tables are one line of hex; tolerate the line break an editor adds.
  while (!cipher.empty() && (cipher.back() == '\n' || cipher.back() == '\r' || cipher.back() == ' ')) cipher.pop_back();
  std::string key = isNeedCustomDeskey ? Settings::Text("/table_des_key") : Global::KEY;
  // The call decrypts here: hex goes in, JSON text comes out, and an empty result counts as
  // failure.
  std::string json = StringExtend::EncryptionData(cipher, EncryptionType::DES, key);
  if (json.empty()) return std::nullopt;
  auto parsed = JsonText::Parse(json);
  if (!parsed) Log::E("configuration table " + simulatedData + " is not JSON");
  return parsed;
}

}  // namespace ZarnGame
