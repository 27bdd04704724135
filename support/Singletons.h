#pragma once
// The three singleton kinds every manager of the app is one of:
//   ComponentSingletonAutoAdd<T>  an engine component that always exists: made by Create() or on
//                                 first Inst(), on its own object named after T that survives
//                                 scene changes;
//   ComponentSingleton<T>         a component placed by the scene: the first T made is the
//                                 instance until it is destroyed; never made on demand;
//   NormalSingleton<T>            a plain object made once by the start-up (startup/AppRoot.cpp)
//                                 through Create() / Singletons::Make<T>(); Inst() before that is
//                                 a programming error.
// Process-wide state goes back to its start through one call, ResetProcessState().
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/Engine.h"
#include "support/Log.h"

namespace ZarnGame {

// Plain singletons live to the end of the process; tests start each case afresh.
class Singletons {
 public:
  template <class T>
  static T* Make() {
    return T::Create();
  }
  // A made singleton's undoing: runs once, at the next ResetAll.
  static void OnReset(std::function<void()> reset) {
    std::lock_guard lock(Mutex());
    Resets().push_back(std::move(reset));
  }
  // A class's process-wide static state: its reset runs at every ResetAll, after the made
  // singletons. Registered once per class, from the file that holds the state:
  //   const bool kResetsWithProcess = Singletons::OnEveryReset([] { Foo::Reset(); });
  static bool OnEveryReset(std::function<void()> reset) {
    std::lock_guard lock(Mutex());
    StaticResets().push_back(std::move(reset));
    return true;
  }
  // The made singletons go; later ones may use earlier ones while they go, so the last made
  // goes first. Alone, this is a restart of the managers within one test.
  static void ResetMade() {
    std::vector<std::function<void()>> resets;
    {
      std::lock_guard lock(Mutex());
      resets.swap(Resets());
    }
    for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
  }
  // The made singletons, then the static state, the last registered first.
  static void ResetAll() {
    ResetMade();
    std::vector<std::function<void()>> statics;
    {
      std::lock_guard lock(Mutex());
      statics = StaticResets();
    }
    for (auto it = statics.rbegin(); it != statics.rend(); ++it) (*it)();
  }
  // Inst() of a plain singleton the start-up has not made: in debug builds the run stops here,
  // so a path that skips its creation step shows at once; a release build makes it and logs.
  static void ReportUnmade(const std::string& type) {
    const std::string text = "NormalSingleton<" + type + ">::Inst() before " + type +
                             "::Create(): the start-up (or the test's creation step) did not make it";
#ifndef NDEBUG
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
#else
    Log::E(text);
#endif
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
  }
  static std::vector<std::function<void()>>& StaticResets() {
    static std::vector<std::function<void()>> resets;
    return resets;
  }
};

// Every made singleton goes and every registered static state starts afresh (tests).
inline void ResetProcessState() { Singletons::ResetAll(); }

// "HttpManager" for ::HttpManager and ZarnGame::HttpManager alike.
template <class T>
std::string TypeName() {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(T).name();
  std::free(demangled);
  if (auto pos = name.rfind("::"); pos != std::string::npos) name = name.substr(pos + 2);
  return name;
}

template <class T>
class NormalSingleton {
 public:
  static T* Create() {
    if constexpr (std::is_base_of_v<platform::Component, T>) {
      Log::E("NormalSingleton<" + TypeName<T>() + ">: component types must use the component singleton kind");
      return nullptr;
    } else {
      std::lock_guard lock(single);
      if (!_single) {
        _single.reset(new T());
        Singletons::OnReset([] {
          std::lock_guard relock(single);
          _single.reset();
        });
      }
      return _single.get();
    }
  }
  static T* Inst() {
    if constexpr (std::is_base_of_v<platform::Component, T>) {
      return Create();
    } else {
      {
        std::lock_guard lock(single);
        if (_single) return _single.get();
      }
      Singletons::ReportUnmade(TypeName<T>());
      return Create();
    }
  }
  static bool Exists() { return _single != nullptr; }

 protected:
  NormalSingleton() = default;

 private:
  static inline std::unique_ptr<T> _single;
  static inline std::mutex single;
};

// Both component kinds record the instance as a pointer to their own base while it is
// being built, and hand it out as T only once it is whole.
template <class T>
class ComponentSingletonAutoAdd : public platform::Component {
 public:
  static T* Create() { return Inst(); }
  static T* Inst() {
    if (!_single) {
      auto& engine = platform::Engine::Inst();
      platform::GameObject* holder = engine.CreateGameObject(TypeName<T>());
      engine.DontDestroyOnLoad(holder);
      holder->AddComponent<T>();
    }
    return static_cast<T*>(_single);
  }
  static bool Exists() { return _single != nullptr; }

 protected:
  ComponentSingletonAutoAdd() {
    if (!_single) _single = this;
  }
  ~ComponentSingletonAutoAdd() override {
    if (_single == this) _single = nullptr;
  }

 private:
  static inline ComponentSingletonAutoAdd* _single = nullptr;
};

template <class T>
class ComponentSingleton : public platform::Component {
 public:
  static T* Inst() { return static_cast<T*>(instance); }

 protected:
  ComponentSingleton() {
    if (!instance) instance = this;
  }
  ~ComponentSingleton() override {
    if (instance == this) instance = nullptr;
  }

 private:
  static inline ComponentSingleton* instance = nullptr;
};

}  // namespace ZarnGame
