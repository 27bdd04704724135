/*
 * Turns a JSON value into one encrypted line and back: SaveJson applies AES to the JSON text and
 * DES to the resulting Base64, and ReadJson undoes the two in reverse order. Both use the keys
 * read from the settings at construction unless a setter has replaced them. A std::exception on
 * the way is logged and not passed on, so a caller of SaveJson gets no sign of failure.
 */
#include "app/JsonSaveData.h"

#include "crypto/AESEncrypt.h"
#include "crypto/DESEncryption.h"
#include "platform/core/Files.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/Settings.h"

using namespace ZarnGame;
using ZarnGame::Encryption::AESEncrypt;
using ZarnGame::Encryption::DESEncryption;

JsonSaveData::JsonSaveData()
    : des_key(Settings::Text("/local_des_key")), aes_key(Settings::Text("/local_aes_key")) {}

void JsonSaveData::SaveJson(const std::string& path, const nlohmann::ordered_json& value) {
  try {
    // DES needs a key of exactly 8 bytes. The test comes before the write, so a missing key leaves
    // an existing file untouched.
    if (des_key.size() != 8 || aes_key.empty()) throw std::runtime_error("no local keys in the settings");
    std::string json = JsonText::Write(value);
    auto aes = AESEncrypt::AesEncryptor_Base64(json, aes_key);
    if (!aes) throw std::runtime_error("AES encryption failed (check the local AES key)");
    std::string line = DESEncryption::DESEncrypt(*aes, des_key, true) + "\n";
    std::string error;
    if (!platform::Files::WriteText(path, line, &error)) throw std::runtime_error(error);
    // The path only: the text may hold the user's identity.
    Log::I("成功存储 path: " + path);
  } catch (const std::exception& e) {
    Log::E(std::string("存储失败----") + e.what());
  }
}

std::optional<nlohmann::ordered_json> JsonSaveData::ReadJson(const std::string& path) {
  auto text = platform::Files::ReadText(path);
  // A file that cannot be read gives nothing without a log entry, unlike an empty or undecryptable
  // one.
  if (!text) return std::nullopt;
  // Drops the line end that SaveJson appends: "ABCD\n" gives "ABCD". Without a line end the search
  // yields npos and the whole text is kept.
  std::string line = text->substr(0, text->find_first_of("\r\n"));
  if (line.empty()) {
    Log::E("Read Json Null!");
    return std::nullopt;
  }
  try {
    std::string base64 = DESEncryption::DESDnScript(line, des_key);
    auto json = AESEncrypt::AesDecryptor_Base64(base64, aes_key);
    if (!json) throw std::runtime_error("AES decryption failed");
    return JsonText::Parse(*json);
  } catch (const std::exception& e) {
    Log::E("save file " + path + " does not decrypt: " + e.what());
    return std::nullopt;
  }
}

void JsonSaveData::DeleteData(const std::string& path) {
  if (platform::Files::Exists(path)) platform::Files::Remove(path);
}
