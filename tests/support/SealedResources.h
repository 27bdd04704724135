#pragma once
// The two encrypted resources as the build seals them, for tests that ship their own:
// the project identifiers (DES over the Base64 of AES, the local keys) and a
// configuration table (DES under the tables' key).
#include <nlohmann/json.hpp>
#include <string>

#include "crypto/AESEncrypt.h"
#include "crypto/DESEncryption.h"
#include "support/Settings.h"

namespace testsupport {

// Empty when the settings' AES key does not work.
inline std::string SealProjectId(const nlohmann::json& id) {
  auto aes = ZarnGame::Encryption::AESEncrypt::AesEncryptor_Base64(id.dump(), ZarnGame::Settings::Text("/local_aes_key"));
  if (!aes) return {};
  return ZarnGame::Encryption::DESEncryption::DESEncrypt(*aes, ZarnGame::Settings::Text("/local_des_key"), true);
}

inline std::string SealTable(const std::string& json) {
  return ZarnGame::Encryption::DESEncryption::DESEncrypt(json, ZarnGame::Settings::Text("/table_des_key"), true);
}

}  // namespace testsupport
