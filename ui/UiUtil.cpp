/*
 * Gathers the typed handles of one element, such as its image, text, slider and button, so that
 * callers look it up once and then set its content. UiUtil::Init fills the cache with the direct
 * children, and Get(name) adds other elements when they are first asked for, keyed by the exact
 * string passed. A setter whose handle is empty logs an error and changes nothing.
 */
#include "ui/UiUtil.h"

#include "support/AudioManager.h"
#include "support/Log.h"
#include "support/TextFormat.h"
#include "ui/ButtonAction.h"

namespace ZarnGame {

UiUtilData::UiUtilData(const platform::ui::Node& node)
    : Go(node),
      RectTrans(node),
      Img(platform::ui::ImageElement::Of(node)),
      Text(platform::ui::TextElement::Of(node)),
      Slider(platform::ui::Slider::Of(node)),
      Btn(platform::ui::Button::Of(node)),
      IField(platform::ui::InputField::Of(node)) {
  // A raw image moves to RawImg and leaves Img empty, so SetSprite on it logs an error.
  if (Img && Img.IsRaw()) {
    RawImg = Img;
    Img = {};
  }
}

void UiUtilData::SetSprite(const platform::ui::Sprite& sprite) {
  if (!Img) {
    Log::E("当前物体上没有image组件，物体名称为" + Go.Name());
    return;
  }
  Img.SetSprite(sprite);
}

void UiUtilData::SetText(const std::string& value) {
  if (!Text) {
    Log::E("当前物体上没有Text组件，物体名称为" + Go.Name());
    return;
  }
  Text.SetText(value);
}

void UiUtilData::SetText(int value) { SetText(std::to_string(value)); }
void UiUtilData::SetText(float value) { SetText(ToText(value)); }

void UiUtilData::SetSlider(float value) {
  if (!Slider) {
    Log::E("当前物体上没有Slider组件，物体名称为" + Go.Name());
    return;
  }
  Slider.SetValue(value);
}

void UiUtilData::AddButtonClick(std::function<void()> action) { ExtendUtil::ButtonAction(Btn, std::move(action)); }

void UiUtilData::PlayBtnAudio() { AudioManager::Inst()->Play(UIAduio::UI_BtnClick, false); }

void UiUtilData::LogMissing() const { Log::E("UiUtilData: 当前物体为空"); }

platform::ui::Node UiUtil::Self() const { return platform::ui::Node::Of(gameObject()); }

void UiUtil::Init() {
  _datas.clear();
  for (const platform::ui::Node& c : Self().Children()) {
    std::string name = c.Name();
    // Of several children with the same name, the first keeps the entry.
    if (!name.empty() && !_datas.count(name)) _datas[name] = std::make_unique<UiUtilData>(c);
  }
}

UiUtilData* UiUtil::Get(const std::string& name) {
  // An entry whose node is no longer valid is looked up again and replaced, which frees the old
  // UiUtilData, so pointers returned earlier must not be kept. Failed lookups are not cached.
  if (auto it = _datas.find(name); it != _datas.end() && it->second->Go.Valid()) return it->second.get();
  platform::ui::Node found = Self().Find(name);
  if (!found || name.empty()) {
    Log::E("无法按照路径查找到物体，路径为：" + name);
    return nullptr;
  }
  auto& slot = _datas[name];
  slot = std::make_unique<UiUtilData>(found);
  return slot.get();
}

UiUtilData* UiUtil::Get() {
  if (!_self || !_self->Go.Valid()) _self = std::make_unique<UiUtilData>(Self());
  return _self.get();
}

void UiUtil::Remove(const std::string& name) { _datas.erase(name); }

}  // namespace ZarnGame
