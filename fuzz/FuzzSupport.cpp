/*
 * Loads the default settings file from the source tree and applies it to the ciphers, aborting on
 * failure so that no target runs without its keys.
 */
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "crypto/CryptoSettings.h"
#include "support/Log.h"

namespace zarn_fuzz {

const nlohmann::json& DefaultSettings() {
  static const nlohmann::json settings = [] {
    std::ifstream in(ZARN_SOURCE_DIR "/resources/settings/defaults.json");
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, a parse error yields a discarded value, so a missing file and bad JSON
    // both end in the check below.
    auto value = nlohmann::json::parse(text.str(), nullptr, false);
    if (!value.is_object()) {
      std::fprintf(stderr, "fuzz: cannot read the default settings\n");
      std::abort();
    }
    return value;
  }();
  return settings;
}

void ApplyDefaultSettings() {
  std::string error;
  if (!ZarnGame::Encryption::ApplyCryptoSettings(DefaultSettings(), &error)) {
    std::fprintf(stderr, "fuzz: the default settings do not apply: %s\n", error.c_str());
    std::abort();
  }
}

void ApplyDefaultSettingsOnce() {
  // The static's initialiser runs once, even across threads.
  static const bool applied = [] {
    ZarnGame::Log::SetConsole(false);
    ApplyDefaultSettings();
    return true;
  }();
  (void)applied;
}

}  // namespace zarn_fuzz
