#pragma once
// Named pools of UI instances (the floating tips come from "TipPool"). A pool makes its
// instances from a template node (copies) or from the template at a resource path, hands
// out its oldest idle instance first, and parks returned instances under the pools' own
// node, far off-screen.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Task.h"
#include "platform/ui/Node.h"

class ObjectPool {
 public:
  ObjectPool(platform::ui::Node templateNode, std::string templateFile)
      : _template(std::move(templateNode)), _templateFile(std::move(templateFile)) {}

  platform::ui::Node Spawn(const platform::ui::Node& parent, bool isUIPre);
  void Despawn(const platform::ui::Node& instance, const platform::ui::Node& home);
  void Clear();
  size_t IdleCount() const { return pool.size(); }
  const std::vector<platform::ui::Node>& Instances() const { return _pool; }

 private:
  platform::ui::Node _template;
  std::string _templateFile;
  std::deque<platform::ui::Node> pool;
  std::vector<platform::ui::Node> _pool;
};

class UIObjectPoolMgr {
 public:
  std::map<std::string, std::unique_ptr<ObjectPool>> poolDic;
};

class UIObjectPool {
 public:
  platform::ui::Node Spawn(const std::string& poolName, const platform::ui::Node& parent, bool isUIPre);
  platform::ui::Node Spawn(const std::string& poolName, const platform::ui::Node& templateNode,
                           const platform::ui::Node& parent, bool isUIPre);
  void Despawn(const std::string& poolName, const platform::ui::Node& instance);
  // After `delay` seconds of frame time; then runs `action`.
  void Despawn(const std::string& poolName, const platform::ui::Node& instance, float delay,
               std::function<void()> action = nullptr);
  void ClearPool(const std::string& poolName);
  ObjectPool* Find(const std::string& poolName);
  // Where idle instances wait.
  platform::ui::Node Home();

 private:
  static platform::Task<> DespawnLater(std::string poolName, platform::ui::Node instance, float delay,
                                       std::function<void()> action);
  UIObjectPoolMgr _mgr;
  platform::ui::Node _home;
};
