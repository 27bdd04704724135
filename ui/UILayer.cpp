/*
 * Decides which canvas layer a view belongs to and finds the node of that layer. GetLayer resolves
 * a path to a layer and remembers the answer in UILayerConfig::Layers, and GetLayerTrans looks
 * that layer up among the nodes collected by Init. Init therefore has to run, with a canvas
 * present, before SetParent can find a parent.
 */
#include "ui/UILayer.h"

#include "support/Log.h"
#include "ui/UIManager.h"
#include "support/Singletons.h"

namespace ZarnGame::UI {

std::map<std::string, UILayer> UILayerConfig::Layers;

// These strings serve both as the names looked up on the canvas and as the path segments GetLayer
// compares with, so they must match both.
const char* UILayerName(UILayer layer) {
  switch (layer) {
    case UILayer::BASE_UI: return "BASE_UI";
    case UILayer::MIDDLE_UI: return "MIDDLE_UI";
    case UILayer::TOP_UI: return "TOP_UI";
    case UILayer::TOP_UI_UP: return "TOP_UI_UP";
    case UILayer::TIP_UI: return "TIP_UI";
    case UILayer::TIP_UI_UP: return "TIP_UI_UP";
    case UILayer::COUNT: return "COUNT";
  }
  return "COUNT";
}

void UILayerMgr::Init() {
  _uiParentDic.clear();
  platform::ui::Node canvas = UIManager::Inst()->Canvas();
  if (!canvas) {
    Log::E("当前场景中未发现Canvas");
    return;
  }
  for (int i = 0; i < static_cast<int>(UILayer::COUNT); ++i) {
    auto layer = static_cast<UILayer>(i);
    _uiParentDic[layer] = canvas.Find(UILayerName(layer));
  }
}

UILayer UILayerMgr::GetLayer(const std::string& path) {
  auto& layers = UILayerConfig::Layers;
  if (auto it = layers.find(path); it != layers.end()) return it->second;
  Log::I("此消息可忽略：：当前预制层级配置，此处初始化层级：：：： " + path);
  UILayer result = UILayer::COUNT;
  size_t first = path.find('/');
  if (first != std::string::npos) {
    size_t second = path.find('/', first + 1);
    // Takes the second segment of the path: in "ui/TOP_UI/Shop" the slashes are at 2 and 9, so
    // substr(3, 6) gives "TOP_UI". Without a second slash the rest of the path is used.
    std::string part = path.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    for (int i = 0; i < static_cast<int>(UILayer::COUNT); ++i)
      if (part == UILayerName(static_cast<UILayer>(i))) {
        result = static_cast<UILayer>(i);
        break;
      }
  }
  if (result == UILayer::COUNT) Log::CI("FF002E", "初始化层级失败，请检查路径是否正确::::  " + path);
  // A failed lookup is stored as COUNT too, so the same path is not parsed or logged again.
  layers[path] = result;
  return result;
}

void UILayerMgr::SetParent(const std::string& path, const platform::ui::Node& node) {
  node.SetParent(GetLayerTrans(path), false);
}

platform::ui::Node UILayerMgr::GetLayerTrans(const std::string& path) { return GetLayerTrans(GetLayer(path)); }

platform::ui::Node UILayerMgr::GetLayerTrans(UILayer layer) {
  auto it = _uiParentDic.find(layer);
  // Init stores no entry for COUNT, so an unresolved path ends here with an empty node.
  return it == _uiParentDic.end() ? platform::ui::Node() : it->second;
}

}  // namespace ZarnGame::UI

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ZarnGame::UI::UILayerConfig::Layers.clear(); });
}  // namespace
