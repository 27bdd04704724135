#include "support/Settings.h"

#include "platform/core/Files.h"
#include "support/JsonText.h"

namespace ZarnGame {
namespace {
nlohmann::json& Current() {
  static nlohmann::json settings = nlohmann::json::object();
  return settings;
}
bool g_loaded = false;

nlohmann::json& LastOverride() {
  static nlohmann::json patch = nlohmann::json::object();
  return patch;
}

std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string* error) {
  auto text = platform::Files::ReadText(path);
  if (!text) {
    if (error) *error = "settings file not found: " + path;
    return std::nullopt;
  }
  auto value = JsonText::ParseUnordered(*text);
  if (!value || !value->is_object()) {
    if (error) *error = "settings file is not a JSON object: " + path;
    return std::nullopt;
  }
  return value;
}
}  // namespace

bool Settings::Load(const std::string& defaultsPath, const std::string& overridePath, std::string* error) {
  auto defaults = ReadJsonFile(defaultsPath, error);
  if (!defaults) return false;
  if (!overridePath.empty()) {
    auto patch = ReadJsonFile(overridePath, error);
    if (!patch) return false;
    // A null in the patch removes the member: {"a":1,"b":2} patched with {"a":null} leaves
    // {"b":2}.
    defaults->merge_patch(*patch);
    LastOverride() = *patch;
  } else {
    LastOverride() = nlohmann::json::object();
  }
  Current() = std::move(*defaults);
  g_loaded = true;
  return true;
}

std::string Settings::DefaultsPath() { return platform::ResourceRoot() + "/settings/defaults.json"; }

bool Settings::LoadDefaults(const std::string& overridePath, std::string* error) {
  return Load(DefaultsPath(), overridePath, error);
}

bool Settings::Loaded() { return g_loaded; }

const nlohmann::json& Settings::All() { return Current(); }

std::string Settings::Text(const std::string& pointer, const std::string& fallback) {
  const auto& all = Current();
  nlohmann::json::json_pointer ptr;
  try {
    // The constructor throws on malformed pointers, such as a non-empty one without a leading
    // slash.
    ptr = nlohmann::json::json_pointer(pointer);
  } catch (const nlohmann::json::exception&) {
    return fallback;
  }
  if (!all.contains(ptr)) return fallback;
  const auto& v = all.at(ptr);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return fallback;
  // Other values come back as JSON text: the number 5 as "5", true as "true".
  return v.dump();
}

bool Settings::OverrideNames(const std::string& pointer) {
  try {
    // A member the override sets to null counts as named, although the merge removed it.
    return LastOverride().contains(nlohmann::json::json_pointer(pointer));
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

void Settings::Merge(const nlohmann::json& patch) {
  Current().merge_patch(patch);
  g_loaded = true;
}

}  // namespace ZarnGame
