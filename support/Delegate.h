#pragma once
// A multicast callback with identity: a handler is added once, removed by the same handle,
// and called in the order it was added. Handlers are shared pointers so that the owner
// that subscribed can unsubscribe exactly what it added.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace ZarnGame {

template <class... Args>
class Delegate {
 public:
  using Fn = std::function<void(Args...)>;
  using Handler = std::shared_ptr<const Fn>;

  static Handler Make(Fn fn) { return std::make_shared<const Fn>(std::move(fn)); }

  void Add(const Handler& h) {
    if (h && !Contains(h)) handlers_.push_back(h);
  }
  void Remove(const Handler& h) { std::erase(handlers_, h); }
  bool Contains(const Handler& h) const { return std::find(handlers_.begin(), handlers_.end(), h) != handlers_.end(); }
  bool Empty() const { return handlers_.empty(); }
  size_t Count() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

  // A handler that adds or removes handlers while running affects the next call only.
  void Invoke(Args... args) const {
    auto snapshot = handlers_;
    for (const auto& h : snapshot)
      if (*h) (*h)(args...);
  }

 private:
  std::vector<Handler> handlers_;
};

}  // namespace ZarnGame
