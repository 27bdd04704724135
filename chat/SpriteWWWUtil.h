#pragma once
// Images downloaded by address into an in-memory cache under a name the caller chooses
// (icons of the catalogues, avatars, link images). The cache lives for the run: no limit,
// no eviction, nothing on disk; a name once cached always gives the same sprite.
#include <functional>
#include <map>
#include <string>

#include "chat/AsyncLock.h"
#include "platform/core/Task.h"
#include "platform/ui/Image.h"

namespace ZarnGame {

class SpriteWWWUtil {
 public:
  using Sprite = platform::ui::Sprite;
  using SpriteAction = std::function<void(const Sprite&)>;

  // Orders the cached lookups: one at a time, in the order they were asked for.
  static inline AsyncLock s_asyncLock;
  static inline int num = 0;
  static inline std::map<std::string, Sprite> chip_SP;

  // Makes sure spName is cached (downloading url when needed and showing it on icon when
  // one is given), then calls action with the cached sprite. Held under the lock, so two
  // lookups of the same new name download once.
  static platform::Task<> GetWWWSprite(std::string spName, SpriteAction action, std::string url,
                                       platform::ui::ImageElement icon = {});
  // Makes sure spName is cached; true when it is. Takes no lock.
  static platform::Task<bool> GetWWWSprite(std::string spName, std::string url);
  // The cached sprite, or an invalid one.
  static Sprite GetWWWSprite(const std::string& spName);
  static bool GetWWWSP(const std::string& spName);
  static platform::Task<bool> DoAddSP(std::string url, std::string spName, platform::ui::ImageElement image);
  static void AddWWWSprite(const std::string& spName, const Sprite& sprite);
  // Downloads one image; false (logged) on a network or HTTP error or bytes that are no picture.
  static platform::Task<bool> LoadLocalImage(std::string url, platform::ui::ImageElement image, SpriteAction callBack);

  // Tests: an empty cache and a free lock.
  static void Reset();
};

}  // namespace ZarnGame
