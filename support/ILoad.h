#pragma once
// A source of shipped resources, addressed by path relative to the resource root and
// without extension ("UI/BASE_UI/LoadingView", "Data/ID/SettingIDCfg", "Audio").
// Templates, sprites and clips are handed out as the file that holds them; the UI and
// audio layers open those files themselves.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ZarnGame {

enum class ResourceKind {
  Text,      // .txt, .json, .bytes or no extension
  Template,  // .qml
  Sprite,    // .png, .jpg
  Audio,     // .wav
};

struct ResourceEntry {
  std::string name;          // file name without extension ("UI_BtnClick")
  std::string resourcePath;  // path under the root without extension ("Audio/UI_BtnClick")
  std::string filePath;      // the file
  friend bool operator==(const ResourceEntry&, const ResourceEntry&) = default;
};

class ILoad {
 public:
  virtual ~ILoad() = default;

  // The file of the resource of that kind at path; logs "未找到对应路径：" + path when there is none.
  virtual std::optional<std::string> Load(const std::string& path, ResourceKind kind) = 0;
  // Every resource of that kind in the folder and its subfolders, sorted by resource path;
  // logs "当前路径下未找到对应资源，路径：" + path when there is none.
  virtual std::vector<ResourceEntry> LoadAll(const std::string& path, ResourceKind kind) = 0;
  // Calls complete with the text of the text resource at path before returning
  // (not at all when it is missing; the miss is logged).
  virtual void LoadConfig(const std::string& path, const std::function<void(const std::string&)>& complete) = 0;
  // The template file at path (a .qml).
  virtual std::optional<std::string> LoadTemplate(const std::string& path) = 0;
  virtual void Unload(const std::string& abName, bool isUnloadAllLoaded, bool isUnloadDepends) = 0;
  virtual void UnloadAll(bool isUnloadAllLoaded) = 0;

  // Typed shorthands.
  virtual std::optional<std::string> LoadText(const std::string& path) = 0;
  std::optional<std::string> ResolveTemplate(const std::string& path) { return LoadTemplate(path); }
  std::optional<std::string> ResolveSprite(const std::string& path) { return Load(path, ResourceKind::Sprite); }
  std::optional<std::string> ResolveAudio(const std::string& path) { return Load(path, ResourceKind::Audio); }
};

}  // namespace ZarnGame
