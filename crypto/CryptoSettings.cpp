#include "crypto/CryptoSettings.h"

#include <utility>
#include <vector>

#include "crypto/Codec.h"
#include "crypto/DESEncryption.h"
#include "crypto/Encrypt.h"
#include "crypto/OpenSsl.h"
#include "crypto/StringExtend.h"

namespace ZarnGame::Encryption {
namespace {

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

const std::string* Text(const nlohmann::json& settings, const char* name) {
  auto it = settings.find(name);
  if (it == settings.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const std::string*>();
}

}  // namespace

bool ApplyCryptoSettings(const nlohmann::json& settings, std::string* error) {
  if (!settings.is_object()) return Fail(error, "settings: not a JSON object");

  const auto scrambler = settings.find("scrambler");
  if (scrambler == settings.end() || !scrambler->is_object()) return Fail(error, "settings: \"scrambler\" is missing");
  const auto segmentsJson = scrambler->find("segments");
  if (segmentsJson == scrambler->end() || !segmentsJson->is_array()) {
    return Fail(error, "settings: \"scrambler.segments\" must be a list of [start, length] pairs");
  }
  std::vector<std::pair<int, int>> segments;
  for (const auto& entry : *segmentsJson) {
    if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() || !entry[1].is_number_integer()) {
      return Fail(error, "settings: \"scrambler.segments\" must be a list of [start, length] pairs");
    }
    const auto start = entry[0].get<long long>(), length = entry[1].get<long long>();
    if (start < 0 || start > 1000 || length < 0 || length > 1000) {
      return Fail(error, "settings: \"scrambler.segments\" holds a value out of range");
    }
    segments.emplace_back(static_cast<int>(start), static_cast<int>(length));
  }
  const auto alphabet = scrambler->find("noise_alphabet");
  if (alphabet == scrambler->end() || !alphabet->is_string()) {
    return Fail(error, "settings: \"scrambler.noise_alphabet\" is missing");
  }

  const std::string* desKey = Text(settings, "des_base64_key");
  const std::string* desIv = Text(settings, "des_base64_iv");
  if (!desKey || !desIv || desKey->size() != 8 || desIv->size() != 8) {
    return Fail(error, "settings: \"des_base64_key\" and \"des_base64_iv\" must be texts of 8 bytes");
  }
  // The keys of the stored files and the tables: read by their own owners, checked here so
  // that a start with a key DES cannot use stops before anything is sealed with it.
  for (const char* name : {"local_des_key", "table_des_key"}) {
    const auto it = settings.find(name);
    if (it != settings.end() && !(it->is_string() && it->get_ref<const std::string&>().size() == 8)) {
      return Fail(error, std::string("settings: \"") + name + "\" must be a text of 8 bytes");
    }
  }
  const std::string* aesKey = Text(settings, "local_aes_key");
  std::string rawAesKey;
  detail::CipherId unused;
  if (!aesKey || !detail::DecodeBase64(rawAesKey, *aesKey) || !detail::AesEcbFor(rawAesKey.size(), &unused)) {
    return Fail(error, "settings: \"local_aes_key\" must be Base64 of a 16, 24 or 32 byte key");
  }

  // SetTables checks the form itself; it goes first so that a failure changes nothing.
  std::string why;
  if (!Encrypt::SetTables(segments, alphabet->get<std::string>(), &why)) return Fail(error, "settings: " + why);
  DESEncryption::SetBase64KeyIv(*desKey, *desIv);
  StringExtend::SetBuiltInAesKey(*aesKey);
  return true;
}

}  // namespace ZarnGame::Encryption
