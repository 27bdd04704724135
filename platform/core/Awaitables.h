#pragma once
// What a Task can wait for. Each wait resumes inside a frame of the engine that was current
// when it started; when that engine shuts down the wait ends by throwing TaskCancelled.
//   co_await NextFrame();               the next frame
//   co_await EndOfFrame();              the end of this frame (of the next one outside a frame)
//   co_await WaitSeconds(s);            s seconds of scaled frame time
//   co_await WaitRealSeconds(s);        s seconds of unscaled real time
//   co_await WaitUntil([]{ return x; }) until the condition holds, tested once per frame
//   co_await someTask;                  another task's end (its result, or its failure)
//   co_await completion;                a Completion<T> set by I/O or a callback
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Engine;

namespace detail {
Engine* CurrentEngine();
void ThrowIfCancelled(Engine* engine);
}  // namespace detail

struct NextFrame {
  Engine* engine = detail::CurrentEngine();
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const { detail::ThrowIfCancelled(engine); }
};

struct EndOfFrame {
  Engine* engine = detail::CurrentEngine();
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const { detail::ThrowIfCancelled(engine); }
};

struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
  Engine* engine = detail::CurrentEngine();
  bool await_ready() const noexcept { return seconds <= 0; }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const { detail::ThrowIfCancelled(engine); }
};

struct WaitRealSeconds {
  explicit WaitRealSeconds(double s) : seconds(s) {}
  double seconds;
  Engine* engine = detail::CurrentEngine();
  bool await_ready() const noexcept { return seconds <= 0; }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const { detail::ThrowIfCancelled(engine); }
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  Engine* engine = detail::CurrentEngine();
  bool await_ready() const { return condition(); }
  bool await_suspend(std::coroutine_handle<> h);
  void await_resume() const { detail::ThrowIfCancelled(engine); }
};

namespace detail {
void ParkOn(Engine* engine, std::coroutine_handle<> h);
void WakeParked(Engine* engine, std::coroutine_handle<> h);
}  // namespace detail

// A value that arrives later (an HTTP reply, a callback). Set it on the main thread; the
// tasks awaiting it resume in the wait phase of the current or the next frame.
template <class T = void>
class Completion {
  struct State {
    Engine* engine = detail::CurrentEngine();
    bool set = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::vector<std::coroutine_handle<>> waiters;
  };

 public:
  Completion() : s_(std::make_shared<State>()) {}

  bool IsSet() const { return s_->set; }

  template <class U = T>
    requires(!std::is_void_v<U>)
  void Set(U value) {
    if (s_->set) return;
    s_->value.emplace(std::move(value));
    Finish();
  }
  void Set()
    requires std::is_void_v<T>
  {
    if (s_->set) return;
    s_->value.emplace(true);
    Finish();
  }

  struct Awaiter {
    std::shared_ptr<State> s;
    bool await_ready() const noexcept { return s->set; }
    void await_suspend(std::coroutine_handle<> h) {
      s->waiters.push_back(h);
      detail::ParkOn(s->engine, h);
    }
    T await_resume() {
      if (!s->set) detail::ThrowIfCancelled(s->engine);
      if constexpr (!std::is_void_v<T>) return *s->value;
    }
  };
  Awaiter operator co_await() const { return Awaiter{s_}; }

 private:
  void Finish() {
    s_->set = true;
    auto waiters = std::move(s_->waiters);
    s_->waiters.clear();
    for (auto h : waiters) detail::WakeParked(s_->engine, h);
  }
  std::shared_ptr<State> s_;
};

}  // namespace platform
