/*
 * Holds the configuration as one JSON tree: the compiled-in defaults are parsed first, patches are
 * merged over them, and readers look values up by path. MergeFile checks a file before it touches
 * the tree, so a refused file leaves the settings as they were. Int and Text go through At, whose
 * shared null for a path that leads nowhere makes them give the caller's fallback.
 */
#include "server/SandboxConfig.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/JsonRead.h"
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
  auto patch = platform::ReadJson(text.str());
  if (patch.is_discarded() || !patch.is_object()) {
    if (error) *error = "config file is not a JSON object: " + path;
    return false;
  }
  Merge(patch);
  return true;
}

// A null in the patch removes the member, so Int and Text then give their fallback for it.
void SandboxConfig::Merge(const nlohmann::json& patch) { json_.merge_patch(patch); }

const nlohmann::json& SandboxConfig::At(const std::string& pointer) const {
  static const nlohmann::json kNull;
  // Requests read the configuration many times over: a path of plain member names is
  // walked without building a JSON pointer; anything else goes the general way.
  if (!pointer.empty() && pointer.front() == '/' && pointer.find('~') == std::string::npos) {
    const nlohmann::json* node = &json_;
    bool plain = true;
    // For "/update/apk_size" the first pass takes "update" (1 to 7), the second "apk_size" (8 to
    // 16); at is then 17, past the size, and the loop ends.
    for (size_t at = 1; plain && at <= pointer.size();) {
      const size_t end = std::min(pointer.find('/', at), pointer.size());
      // An array or a scalar on the way is left to the JSON pointer below, which knows array
      // indexes.
      if (!node->is_object()) {
        plain = false;
        break;
      }
      const auto it = node->find(std::string_view(pointer).substr(at, end - at));
      if (it == node->end()) return kNull;
      node = &*it;
      at = end + 1;
    }
    if (plain) return *node;
  }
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
