#pragma once
// Shared by the crypto tests: the project's default settings and small byte helpers.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/CryptoSettings.h"

namespace crypto_test {

inline std::string SlurpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A function-local static, so globals in several test files can use it during static
// initialisation in whatever order they are built. A missing file reads as empty text, which makes
// parse throw.
inline const nlohmann::json& DefaultSettings() {
  static const nlohmann::json settings =
      nlohmann::json::parse(SlurpFile(ZARN_SOURCE_DIR "/resources/settings/defaults.json"));
  return settings;
}

// Puts the project's cipher settings back (after a test changed tables or keys).
inline void ApplyDefaults() {
  std::string error;
  ASSERT_TRUE(ZarnGame::Encryption::ApplyCryptoSettings(DefaultSettings(), &error)) << error;
}

// Takes digits in pairs and leaves out an odd last one: "4B3" gives the single byte 0x4B.
inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

inline std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

inline bool IsUpperHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

inline std::vector<uint8_t> ToBytes(const std::string& s) { return {s.begin(), s.end()}; }
inline std::string ToText(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

}  // namespace crypto_test
