#include "server/SandboxConfig.h"

#include <fstream>
#include <sstream>

#include "support/ExtendUtil.h"

namespace sandbox {

SandboxConfig::SandboxConfig() : json_(nlohmann::json::parse(DefaultsText())) {}

bool SandboxConfig::MergeFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "config file not found: " + path;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto patch = nlohmann::json::parse(text.str(), nullptr, false);
  if (patch.is_discarded() || !patch.is_object()) {
    if (error) *error = "config file is not a JSON object: " + path;
    return false;
  }
  Merge(patch);
  return true;
}

void SandboxConfig::Merge(const nlohmann::json& patch) { json_.merge_patch(patch); }

const nlohmann::json& SandboxConfig::At(const std::string& pointer) const {
  static const nlohmann::json kNull;
  try {
    const nlohmann::json::json_pointer ptr(pointer);
    return json_.contains(ptr) ? json_.at(ptr) : kNull;
  } catch (const nlohmann::json::exception&) {
    return kNull;
  }
}

int SandboxConfig::Int(const std::string& pointer, int fallback) const {
  const auto& v = At(pointer);
  if (v.is_null()) return fallback;
  return ExtendUtil::ToInt(v);
}

std::string SandboxConfig::Text(const std::string& pointer, const std::string& fallback) const {
  const auto& v = At(pointer);
  if (v.is_null()) return fallback;
  return ExtendUtil::ToSelfString(v);
}

}  // namespace sandbox
