/*
 * Picks a resource loader once, at construction, and forwards each request to it. The load type
 * comes from a function set beforehand through SetLoadTypeSource, or is the default when none is
 * set. Without a loader, requests log an error and give an empty result.
 */
#include "support/LoadManager.h"

#include <mutex>

#include "support/Log.h"
#include "support/ResourceLoader.h"

namespace ZarnGame {
namespace {

// Built on first use, so code that runs during static initialisation finds it ready.
std::mutex& SourceMutex() {
  static std::mutex m;
  return m;
}

std::function<int()>& LoadTypeSource() {
  static std::function<int()> source;
  return source;
}

constexpr int kLoadTypeResources = 0;

}  // namespace

// Takes effect for managers constructed later; an existing one keeps its loader.
void LoadManager::SetLoadTypeSource(std::function<int()> source) {
  std::lock_guard lock(SourceMutex());
  LoadTypeSource() = std::move(source);
}

LoadManager::LoadManager() {
  int loadType = kLoadTypeResources;
  {
    std::lock_guard lock(SourceMutex());
    // The source runs while the lock is held, so it must not call SetLoadTypeSource, which would
    // lock the same mutex again.
    if (LoadTypeSource()) loadType = LoadTypeSource()();
  }
  // Any other type leaves _loader null, which Require reports at each request.
  if (loadType == kLoadTypeResources) _loader = std::make_unique<ResourceLoader>();
}

ILoad* LoadManager::Require() {
  if (!_loader) Log::E("LoadManager: 当前加载类型没有资源加载器");
  return _loader.get();
}

std::optional<std::string> LoadManager::Load(const std::string& path, ResourceKind kind) {
  ILoad* loader = Require();
  return loader ? loader->Load(path, kind) : std::nullopt;
}

std::vector<ResourceEntry> LoadManager::LoadAll(const std::string& path, ResourceKind kind) {
  ILoad* loader = Require();
  return loader ? loader->LoadAll(path, kind) : std::vector<ResourceEntry>{};
}

void LoadManager::LoadConfig(const std::string& path, const std::function<void(const std::string&)>& complete) {
  // Without a loader complete is not called, so callers must not count on it.
  if (ILoad* loader = Require()) loader->LoadConfig(path, complete);
}

std::optional<std::string> LoadManager::LoadTemplate(const std::string& path) {
  ILoad* loader = Require();
  return loader ? loader->LoadTemplate(path) : std::nullopt;
}

std::optional<std::string> LoadManager::LoadText(const std::string& path) {
  ILoad* loader = Require();
  return loader ? loader->LoadText(path) : std::nullopt;
}

void LoadManager::Unload(const std::string& abName, bool isUnloadAllLoaded, bool isUnloadDepends) {
  if (ILoad* loader = Require()) loader->Unload(abName, isUnloadAllLoaded, isUnloadDepends);
}

void LoadManager::UnloadAll(bool isUnloadAllLoaded) {
  if (ILoad* loader = Require()) loader->UnloadAll(isUnloadAllLoaded);
}

}  // namespace ZarnGame
