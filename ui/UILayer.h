#pragma once
// The six drawing layers of the canvas, the table of view paths to layers, and the layer
// nodes. A view path is "UI/" + layer name + "/" + view name.
#include <map>
#include <string>

#include "support/Singletons.h"
#include "platform/ui/Node.h"

namespace ZarnGame::UI {

enum class UILayer { BASE_UI = 0, MIDDLE_UI = 1, TOP_UI = 2, TOP_UI_UP = 3, TIP_UI = 4, TIP_UI_UP = 5, COUNT = 6 };
const char* UILayerName(UILayer layer);

class UILayerConfig {
 public:
  static std::map<std::string, UILayer> Layers;
  static inline const std::string UIBase = "UI/";
};

class UILayerMgr : public NormalSingleton<UILayerMgr> {
 public:
  // The layer nodes from the canvas (made on first use).
  void Init();
  UILayer GetLayer(const std::string& path);
  // Moves the node under the layer node of the path, keeping its local layout.
  void SetParent(const std::string& path, const platform::ui::Node& node);
  platform::ui::Node GetLayerTrans(const std::string& path);
  platform::ui::Node GetLayerTrans(UILayer layer);

 private:
  friend class NormalSingleton<UILayerMgr>;
  UILayerMgr() = default;
  std::map<UILayer, platform::ui::Node> _uiParentDic;
};

}  // namespace ZarnGame::UI
