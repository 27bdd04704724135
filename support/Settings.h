#pragma once
// Build settings shared by every program of the project: the scrambler tables, the
// local and table keys, the ad sign, the moderation and WeChat credentials. Defaults
// live in resources/settings/defaults.json; a --settings FILE merges over them (JSON
// merge patch), so a settings file names only what it changes. Secrets are never logged.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace ZarnGame {

class Settings {
 public:
  // Loads the defaults file and, when given, merges the override file over it.
  // Returns false (and keeps what was loaded before) when a file is missing or not JSON;
  // *error says which and why.
  static bool Load(const std::string& defaultsPath, const std::string& overridePath = {}, std::string* error = nullptr);
  // Loads from the resource root's settings/defaults.json.
  static bool LoadDefaults(const std::string& overridePath = {}, std::string* error = nullptr);
  static std::string DefaultsPath();

  static bool Loaded();
  static const nlohmann::json& All();
  // A member by JSON pointer ("/moderation/url"); empty text or the given default when absent.
  static std::string Text(const std::string& pointer, const std::string& fallback = {});
  // Merges a patch over what is loaded (the program's own derived settings, and tests).
  static void Merge(const nlohmann::json& patch);
  static void MergeForTests(const nlohmann::json& patch) { Merge(patch); }
  // Whether the override file named at the last Load sets this member.
  static bool OverrideNames(const std::string& pointer);
};

}  // namespace ZarnGame
