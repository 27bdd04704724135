/*
 * Downloads pictures by address and keeps them in a static map under caller-chosen names, so a
 * later lookup of a cached name needs no transfer. The awaited lookups test the map and go through
 * DoAddSP to LoadLocalImage, whose callback stores the sprite before the lookup resumes. A failed
 * download is logged and leaves the name uncached, so a later lookup tries again. The lookup with
 * an action runs under the shared lock; the one that returns bool does not.
 */
#include "chat/SpriteWWWUtil.h"

#include <cstdint>
#include <vector>

#include "platform/net/HttpClient.h"
#include "support/Log.h"
#include "support/Singletons.h"

namespace ZarnGame {

// The icon is touched only when this call downloads; for a name already cached the picture reaches
// the caller through action alone. Without a cached sprite action is not called.
platform::Task<> SpriteWWWUtil::GetWWWSprite(std::string spName, SpriteAction action, std::string url,
                                             platform::ui::ImageElement icon) {
  co_await s_asyncLock.Lock();
  try {
    if (!GetWWWSP(spName)) {
      std::string name = spName;
      co_await DoAddSP(url, std::move(name), icon);
    }
    Sprite sprite = GetWWWSprite(spName);
    if (sprite && action) action(sprite);
  } catch (...) {
    // Unlock is called by hand on both ways out; a throwing action or download would otherwise
    // leave the lock held and later lookups waiting.
    s_asyncLock.Unlock();
    throw;
  }
  s_asyncLock.Unlock();
}

platform::Task<bool> SpriteWWWUtil::GetWWWSprite(std::string spName, std::string url) {
  if (GetWWWSP(spName)) co_return true;
  // Arguments as named locals: GCC 12 destroys temporaries of a co_await call twice.
  platform::ui::ImageElement none;
  const bool added = co_await DoAddSP(std::move(url), std::move(spName), std::move(none));
  co_return added;
}

SpriteWWWUtil::Sprite SpriteWWWUtil::GetWWWSprite(const std::string& spName) {
  auto it = chip_SP.find(spName);
  return it == chip_SP.end() ? Sprite() : it->second;
}

bool SpriteWWWUtil::GetWWWSP(const std::string& spName) { return chip_SP.count(spName) > 0; }

platform::Task<bool> SpriteWWWUtil::DoAddSP(std::string url, std::string spName, platform::ui::ImageElement image) {
  // The icon gets the sprite read back from the map, not the one just downloaded: if an unlocked
  // lookup cached the same name meanwhile, AddWWWSprite keeps the first sprite and both callers
  // show that one.
  SpriteAction cache = [spName, image](const Sprite& sprite) mutable {
    AddWWWSprite(spName, sprite);
    if (image) image.SetSprite(GetWWWSprite(spName));
  };
  platform::ui::ImageElement none;
  const bool loaded = co_await LoadLocalImage(std::move(url), std::move(none), std::move(cache));
  co_return loaded;
}

void SpriteWWWUtil::AddWWWSprite(const std::string& spName, const Sprite& sprite) {
  if (!sprite) return;
  if (GetWWWSP(spName)) {
    Log::E("图片名字重复，请检查：： " + spName);
    return;
  }
  chip_SP[spName] = sprite;
}

platform::Task<bool> SpriteWWWUtil::LoadLocalImage(std::string url, platform::ui::ImageElement image,
                                                   SpriteAction callBack) {
  if (url.empty()) {
    Log::E("SpriteWWWUtil: no image address");
    co_return false;
  }
  std::vector<platform::net::HttpHeader> headers;
  platform::net::HttpResponse response = co_await platform::net::GetAsync(std::move(url), std::move(headers));
  if (!response.Ok()) {
    Log::E("SpriteWWWUtil: " + response.error);
    co_return false;
  }
  Sprite sprite = Sprite::FromBytes(std::vector<uint8_t>(response.body.begin(), response.body.end()));
  if (!sprite) {
    Log::E("SpriteWWWUtil: the download is no picture");
    co_return false;
  }
  if (image) image.SetSprite(sprite);
  if (callBack) callBack(sprite);
  co_return true;
}

void SpriteWWWUtil::Reset() {
  chip_SP.clear();
  s_asyncLock.Reset();
  num = 0;
}

}  // namespace ZarnGame

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
// The constant exists for its initialiser, which registers Reset during static initialisation.
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ZarnGame::SpriteWWWUtil::Reset(); });
}  // namespace
