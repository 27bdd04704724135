#pragma once
// Resources shipped with the app: files under platform::ResourceRoot(). A resource
// path names a file without its extension; the first existing file of the kind's
// extensions, in their order, is the resource. Paths that could leave the root
// (absolute paths, ".." segments) are treated as missing.
#include "support/ILoad.h"

namespace ZarnGame {

class ResourceLoader : public ILoad {
 public:
  std::optional<std::string> Load(const std::string& path, ResourceKind kind) override;
  std::vector<ResourceEntry> LoadAll(const std::string& path, ResourceKind kind) override;
  void LoadConfig(const std::string& path, const std::function<void(const std::string&)>& complete) override;
  std::optional<std::string> LoadTemplate(const std::string& path) override;
  std::optional<std::string> LoadText(const std::string& path) override;
  // Built-in resources are never unloaded.
  void Unload(const std::string& abName, bool isUnloadAllLoaded, bool isUnloadDepends) override {}
  void UnloadAll(bool isUnloadAllLoaded) override {}

  // The extensions of a kind, in lookup order ("" = no extension).
  static const std::vector<std::string>& Extensions(ResourceKind kind);
  // True for a relative path with no "..", no empty-name tricks and no NUL.
  static bool IsSafePath(const std::string& path);

 private:
  std::optional<std::string> Find(const std::string& path, ResourceKind kind) const;
};

}  // namespace ZarnGame
