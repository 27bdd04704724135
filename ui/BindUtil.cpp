/*
 * Keeps a list of classes for each view path, sorted so that the lowest priority comes first. Bind
 * fills both static maps and re-sorts the one list it touched, while GetType hands out a copy that
 * later Binds do not change.
 */
#include "ui/BindUtil.h"

#include <algorithm>

#include "support/Log.h"
#include "support/Singletons.h"

std::map<std::string, std::vector<BoundClass>> BindUtil::_viewAndScriptMap;
std::map<std::string, int> BindUtil::_prioritysMap;

void BindUtil::Bind(const BindView& attribute, const BoundClass& type) {
  auto& list = _viewAndScriptMap[attribute.Path];
  // Priorities are keyed by class name alone, so the latest Bind of a class sets its priority for
  // every path.
  _prioritysMap[type.name] = attribute.Priority;
  if (std::find(list.begin(), list.end(), type) == list.end()) list.push_back(type);
  std::stable_sort(list.begin(), list.end(), [](const BoundClass& a, const BoundClass& b) {
    return _prioritysMap[a.name] < _prioritysMap[b.name];
  });
}

std::vector<BoundClass> BindUtil::GetType(const std::string& path) {
  auto it = _viewAndScriptMap.find(path);
  if (it == _viewAndScriptMap.end()) {
    ZarnGame::Log::E("当前数据中未包含路径：" + path);
    return {};
  }
  return it->second;
}

bool BindUtil::Has(const std::string& path) { return _viewAndScriptMap.count(path) > 0; }

void BindUtil::Clear() {
  _viewAndScriptMap.clear();
  _prioritysMap.clear();
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { BindUtil::Clear(); });
}  // namespace
