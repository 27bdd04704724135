#pragma once
// What every fuzz target shares: the shipped settings, applied once, so the ciphers run
// with the tables and keys the programs use.
#include <nlohmann/json.hpp>

namespace zarn_fuzz {

const nlohmann::json& DefaultSettings();
void ApplyDefaultSettings();
void ApplyDefaultSettingsOnce();

}  // namespace zarn_fuzz
