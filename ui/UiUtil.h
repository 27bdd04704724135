#pragma once
// Element lookup of a view: named elements below the component's object, found by name
// or relative path ("bg/loadingBG/loading") and cached per name.
#include <map>
#include <memory>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"

namespace ZarnGame {

class UiUtilData {
 public:
  explicit UiUtilData(const platform::ui::Node& node);

  platform::ui::Node Go;
  platform::ui::Node RectTrans;
  platform::ui::ImageElement Img;
  platform::ui::TextElement Text;
  platform::ui::Slider Slider;
  platform::ui::Button Btn;
  platform::ui::ImageElement RawImg;
  platform::ui::InputField IField;

  void SetSprite(const platform::ui::Sprite& sprite);
  void SetText(int value);
  void SetText(const std::string& value);
  void SetText(const char* value) { SetText(std::string(value ? value : "")); }
  void SetText(float value);
  void SetSlider(float value);
  void AddButtonClick(std::function<void()> action);
  void PlayBtnAudio();

  // A component of the element's object.
  template <class T>
  T* Get() {
    platform::GameObject* o = Go.Valid() ? Go.Object() : nullptr;
    if (!o) return LogMissing(), nullptr;
    return o->GetComponent<T>();
  }
  template <class T>
  T* Add() {
    platform::GameObject* o = Go.Valid() ? Go.Object() : nullptr;
    if (!o) return LogMissing(), nullptr;
    return o->AddComponent<T>();
  }

 private:
  void LogMissing() const;
};

class UiUtil : public platform::Component {
 public:
  void Init();
  // The element at name (a name or a relative path); null when there is none (logged).
  UiUtilData* Get(const std::string& name);
  // The component's own object.
  UiUtilData* Get();
  // The element or its button at name; empty (and logged by Get) when there is none.
  platform::ui::Node NodeAt(const std::string& name) {
    UiUtilData* d = Get(name);
    return d ? d->Go : platform::ui::Node();
  }
  platform::ui::Button ButtonAt(const std::string& name) {
    UiUtilData* d = Get(name);
    return d ? d->Btn : platform::ui::Button();
  }
  void Remove(const std::string& name);

 private:
  platform::ui::Node Self() const;
  std::map<std::string, std::unique_ptr<UiUtilData>> _datas;
  std::unique_ptr<UiUtilData> _self;
};

}  // namespace ZarnGame
