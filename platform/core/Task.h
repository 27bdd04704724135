#pragma once
// Task<T>: the app's asynchronous operation, a C++20 coroutine that starts running when it
// is called (up to its first wait) and may be dropped by its caller ("fire and forget"):
// the coroutine then keeps itself alive until it ends. A failure nobody observes is
// logged, never lost. Waits resume only inside a frame of the engine (see Awaitables.h).
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace platform {

// Thrown out of a wait when the engine shuts down, so every suspended task unwinds cleanly.
struct TaskCancelled : std::exception {
  const char* what() const noexcept override { return "task cancelled"; }
};

namespace detail {

void ReportTaskFailure(std::exception_ptr error) noexcept;

struct PromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;
  int refs = 2;  // the Task object and the running coroutine
  bool done = false;
  bool observed = false;

  std::suspend_never initial_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <class Promise>
struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
    Promise& p = h.promise();
    p.done = true;
    std::coroutine_handle<> next = p.continuation ? p.continuation : std::noop_coroutine();
    bool unobserved = p.error && !p.continuation;
    if (--p.refs == 0) {
      // Nobody holds the task: report a failure now, then free the frame.
      if (unobserved) ReportTaskFailure(p.error);
      h.destroy();
    }
    return next;
  }
  void await_resume() const noexcept {}
};

template <class T>
struct Promise;

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Release();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Release(); }

  bool Valid() const { return static_cast<bool>(h_); }
  bool IsDone() const { return h_ && h_.promise().done; }
  bool Failed() const { return IsDone() && h_.promise().error; }

  // The result of a finished task; rethrows its failure.
  decltype(auto) Result() {
    auto& p = h_.promise();
    p.observed = true;
    if (p.error) std::rethrow_exception(p.error);
    if constexpr (!std::is_void_v<T>) return (*p.value);
  }

  struct Awaiter {
    Handle h;
    bool await_ready() const noexcept { return !h || h.promise().done; }
    bool await_suspend(std::coroutine_handle<> waiting) noexcept {
      auto& p = h.promise();
      if (p.continuation) return false;  // a second awaiter: resume at once, await_resume reports it
      p.continuation = waiting;
      return true;
    }
    T await_resume() {
      if (!h) throw std::logic_error("awaited an empty task");
      auto& p = h.promise();
      if (!p.done) throw std::logic_error("a task can be awaited by one caller only");
      p.observed = true;
      if (p.error) std::rethrow_exception(p.error);
      if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }
  };
  Awaiter operator co_await() const noexcept { return Awaiter{h_}; }

 private:
  void Release() {
    if (!h_) return;
    auto& p = h_.promise();
    if (p.done && p.error && !p.observed && !p.continuation) detail::ReportTaskFailure(p.error);
    if (--p.refs == 0) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() { return Task<T>(std::coroutine_handle<Promise>::from_promise(*this)); }
  FinalAwaiter<Promise> final_suspend() noexcept { return {}; }
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() { return Task<void>(std::coroutine_handle<Promise>::from_promise(*this)); }
  FinalAwaiter<Promise> final_suspend() noexcept { return {}; }
  void return_void() {}
};

}  // namespace detail

// Starts a task and lets it run on its own; its failure is logged.
template <class T>
void Spawn(Task<T>&& task) {
  Task<T> dropped = std::move(task);
}

}  // namespace platform
