#pragma once
// The binding table: which classes are added to a view's object when its template is
// instantiated, in priority order (lowest first). A class is listed once per path.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Singletons.h"
#include "platform/core/GameObject.h"

struct Const {
  static constexpr int BIND_VIEW_PRIORITY_VIEW = 0;
  static constexpr int BIND_VIEW_PRIORITY_CONTROLLER = 1;
};

// The attribute: the class is added to the view at Path.
struct BindView {
  std::string Path;
  int Priority = Const::BIND_VIEW_PRIORITY_VIEW;
};

// A bindable class: its name and how to add it to an object.
struct BoundClass {
  std::string name;
  std::function<platform::Component*(platform::GameObject*)> add;
  friend bool operator==(const BoundClass& a, const BoundClass& b) { return a.name == b.name; }
};

class BindUtil {
 public:
  static void Bind(const BindView& attribute, const BoundClass& type);
  template <class T>
  static void Bind(const BindView& attribute) {
    Bind(attribute, BoundClass{ZarnGame::TypeName<T>(), [](platform::GameObject* o) -> platform::Component* {
                                 return o->AddComponent<T>();
                               }});
  }
  // The classes bound to the path in priority order; logs an unknown path.
  static std::vector<BoundClass> GetType(const std::string& path);
  static bool Has(const std::string& path);
  static void Clear();  // tests

 private:
  static std::map<std::string, std::vector<BoundClass>> _viewAndScriptMap;
  static std::map<std::string, int> _prioritysMap;
};
