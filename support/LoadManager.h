#pragma once
// The app's one way to its shipped resources: forwards to the loader that the build
// configuration's load type chose (only the built-in resources, load type 0, have one).
#include <functional>
#include <memory>

#include "support/Singletons.h"
#include "support/ILoad.h"

namespace ZarnGame {

class LoadManager : public NormalSingleton<LoadManager> {
 public:
  // Where the load type is read from when the manager is made (the start-up code points
  // this at the shared state); without a source the type is 0, the built-in resources.
  static void SetLoadTypeSource(std::function<int()> source);

  LoadManager();

  std::optional<std::string> Load(const std::string& path, ResourceKind kind);
  std::vector<ResourceEntry> LoadAll(const std::string& path, ResourceKind kind);
  void LoadConfig(const std::string& path, const std::function<void(const std::string&)>& complete);
  std::optional<std::string> LoadTemplate(const std::string& path);
  std::optional<std::string> LoadText(const std::string& path);
  std::optional<std::string> ResolveTemplate(const std::string& path) { return LoadTemplate(path); }
  std::optional<std::string> ResolveSprite(const std::string& path) { return Load(path, ResourceKind::Sprite); }
  std::optional<std::string> ResolveAudio(const std::string& path) { return Load(path, ResourceKind::Audio); }
  void Unload(const std::string& abName, bool isUnloadAllLoaded, bool isUnloadDepends);
  void UnloadAll(bool isUnloadAllLoaded);
  // File resources hold nothing in memory and there is no collector to run: nothing to do.
  void ResGC() {}

  ILoad* Loader() const { return _loader.get(); }
  // Replaces the loader (tests, or another resource source).
  void SetLoader(std::unique_ptr<ILoad> loader) { _loader = std::move(loader); }

 private:
  ILoad* Require();

  std::unique_ptr<ILoad> _loader;
};

}  // namespace ZarnGame
