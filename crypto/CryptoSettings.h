#pragma once
// Applies the cipher settings of a settings object (the shape of
// resources/settings/defaults.json): the scrambler tables ("scrambler": "segments",
// "noise_alphabet"), the DES Base64 key and IV ("des_base64_key", "des_base64_iv")
// and the built-in AES key ("local_aes_key"); it also checks the DES keys of the stored
// files and the tables ("local_des_key", "table_des_key": 8 bytes each when given). Every program calls it once at start,
// before any envelope is built.
#include <nlohmann/json.hpp>
#include <string>

namespace ZarnGame::Encryption {

// All or nothing: false, with *error naming the setting at fault, when any value is
// missing or malformed; nothing is changed then.
bool ApplyCryptoSettings(const nlohmann::json& settings, std::string* error = nullptr);

}  // namespace ZarnGame::Encryption
