#pragma once
// The sandbox's configuration: the built-in demo defaults (server/data/config.json,
// compiled in) with an optional --config FILE merged over them (JSON merge patch, so
// a file names only what it changes; arrays are replaced whole).
#include <nlohmann/json.hpp>
#include <string>

namespace sandbox {

class SandboxConfig {
 public:
  SandboxConfig();  // the built-in defaults

  static const char* DefaultsText();

  // Merges a file over the defaults. False with *error when it is missing or not an object.
  bool MergeFile(const std::string& path, std::string* error);
  void Merge(const nlohmann::json& patch);

  const nlohmann::json& All() const { return json_; }
  // Members by JSON pointer ("/allowance/free_questions"), read leniently.
  int Int(const std::string& pointer, int fallback = 0) const;
  std::string Text(const std::string& pointer, const std::string& fallback = {}) const;
  const nlohmann::json& At(const std::string& pointer) const;  // null when absent

 private:
  nlohmann::json json_;
};

}  // namespace sandbox
