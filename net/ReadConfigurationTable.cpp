/*
 * Fetches a named text resource through LoadManager, trims it, decrypts it with the key the
 * caller's flag selects and parses the result, giving nullopt as soon as one of these steps fails.
 */
#include "net/ReadConfigurationTable.h"

#include "app/Global.h"
#include "crypto/StringExtend.h"
#include "support/JsonText.h"
#include "support/LoadManager.h"
#include "support/Log.h"
#include "support/Settings.h"

namespace ZarnGame {
namespace {
std::string TrimAscii(std::string text) {
  const char* ws = " \t\r\n";
  const size_t begin = text.find_first_not_of(ws);
  if (begin == std::string::npos) return {};
  const size_t end = text.find_last_not_of(ws);
  return text.substr(begin, end - begin + 1);
}
}  // namespace

std::optional<nlohmann::json> ReadConfigurationTable::ConfigurationTable2Json(const std::string& simulatedData,
                                                                              bool isNeedCustomDeskey) {
  std::optional<std::string> text;
  // The callback must have run by the time LoadConfig returns, because the next line reads a text
  // that stays empty otherwise.
  LoadManager::Inst()->LoadConfig(simulatedData, [&](const std::string& t) { text = t; });
  if (!text) return std::nullopt;  // the loader logged the miss
  const std::string key =
      isNeedCustomDeskey ? Settings::Text("/table_des_key") : Settings::Text("/local_des_key", Global::KEY);
  // Trimming keeps stray whitespace around the hex out of the decryption: "A1B2\r\n" goes in as
  // "A1B2", and a file of blanks as an empty string.
  const std::string json = StringExtend::EncryptionData(TrimAscii(*text), EncryptionType::DES, key);
  if (json.empty()) return std::nullopt;  // logged by the decryption
  auto parsed = JsonText::ParseUnordered(json);
  if (!parsed) {
    Log::E("ReadConfigurationTable: {0} is not JSON", simulatedData);
    return std::nullopt;
  }
  return parsed;
}

}  // namespace ZarnGame
