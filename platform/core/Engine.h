#pragma once
// The frame loop. One engine per process drives everything on the main thread:
//   1. time advances (scaled frame time and unscaled real time) and input is latched;
//   2. queued work is delivered: native messages and finished I/O posted from any thread;
//   3. components start and update, then the per-frame hooks run;
//   4. waiting tasks whose wait is over resume;
//   5. components' end-of-frame updates, the render hooks, then end-of-frame waits;
//   6. objects destroyed during the frame are torn down.
// The app drives Step() from a real clock at about 60 frames a second, and sooner when work
// arrives between two ticks (NextFrameDue, SetWakeHandler); tests drive it by hand on a
// VirtualClock.
#include <atomic>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/GameObject.h"
#include "platform/core/Task.h"

namespace platform {

enum class Key { Back };

class Engine {
 public:
  explicit Engine(std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process. Reading it while none exists is a programming error.
  static Engine& Inst();
  static Engine* Current();

  // ---- time
  double Time() const { return time_; }                  // scaled, at the start of this frame
  double DeltaTime() const { return deltaTime_; }        // scaled
  double UnscaledTime() const { return unscaledTime_; }  // unscaled, at the start of this frame
  double UnscaledDeltaTime() const { return unscaledDelta_; }
  double RealTime() const;                               // the clock now, live
  double TimeScale() const { return timeScale_; }
  void SetTimeScale(double scale) { timeScale_ = scale < 0 ? 0 : scale; }
  int64_t FrameCount() const { return frameCount_; }
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  // A long stall (debugger, suspended laptop) counts as at most this much frame time.
  void SetMaximumDeltaTime(double seconds) { maxDelta_ = seconds; }
  Clock& clock() const { return *clock_; }
  VirtualClock* virtualClock() const { return dynamic_cast<VirtualClock*>(clock_.get()); }

  // ---- frames
  void Step();
  bool InFrame() const { return inFrame_; }
  // Virtual clock only: advance by dt and step, n times / for that many seconds / until pred.
  void RunFrames(int count, double dt = 1.0 / 60);
  void RunFor(double seconds, double dt = 1.0 / 60);
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds, double dt = 1.0 / 60);

  // Called at the start of every Step, before queued work is delivered. Tests that use
  // real I/O install the event pump of the I/O layer here.
  void SetIoPump(std::function<void()> pump) { ioPump_ = std::move(pump); }
  // Per-frame hooks for the layers above (tweens, the UI sync). Returns an id for removal.
  int AddUpdateHook(std::function<void()> hook);
  int AddRenderHook(std::function<void()> hook);
  // What stands above the app on screen (the native side's sheets and players) answers
  // the back key first: the newest taker that answers true keeps the press from the frame.
  // Asked on the main thread at the frame start; removed with RemoveHook.
  int AddBackTaker(std::function<bool()> taker);
  void RemoveHook(int id);

  // ---- work from other threads; always run on the main thread at the next frame start
  void Post(std::function<void()> work);
  // Delivers `method(argument)` to the object named `objectName` at the next frame start.
  void SendMessage(std::string objectName, std::string method, std::string argument);

  // ---- pacing, for the loop that calls Step
  // Runs when work arrives that the next frame would handle (posted work, a key, a wait
  // made ready, a timed wait begun outside a frame), so the loop can bring that frame
  // forward. It may run on any thread, and runs at most once between two calls of
  // NextFrameDue, however much arrives; it must not call back into the engine.
  void SetWakeHandler(std::function<void()> wake);
  // The clock time at which the next frame should start for a loop that steps every
  // `interval` seconds: one interval after the last frame began, at once when work waits,
  // at its deadline when a timed wait falls due before that; never sooner than `minGap`
  // after the last frame began. Main thread; re-arms the wake handler.
  double NextFrameDue(double interval, double minGap);
  // The same with quick frames: while fewer than `quickFrames` frames began within the last
  // `interval`, a frame for waiting work may start `quickGap` after the last one instead of
  // `minGap`. A reply or a message the next step waits on is then taken almost at once,
  // and a stream of arrivals still gets at most `quickFrames` quick frames an interval.
  double NextFrameDue(double interval, double minGap, double quickGap, int quickFrames);
  // Whether the next frame has something delivered to it: posted work, a key, or a task
  // whose wait ended between frames.
  bool WorkWaiting() const;

  // ---- objects
  GameObject* CreateGameObject(std::string name);
  // The first live object of that name, or null.
  GameObject* Find(const std::string& name) const;
  // Marks the object destroyed now; it is torn down at the end of the frame (or at once
  // outside a frame).
  void Destroy(GameObject* object);
  void DontDestroyOnLoad(GameObject* object);
  // A scene change: every object that does not survive scene changes is destroyed.
  void LoadScene();
  size_t ObjectCount() const;

  // ---- input: a key press from the window (any thread) is seen by exactly one frame.
  void PressKey(Key key);
  bool GetKeyDown(Key key) const;

  // ---- app calls: recorded; the program installs what they do (tests install nothing).
  void Quit();
  bool QuitRequested() const { return quitRequested_; }
  void SetQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
  void SetRunInBackground(bool on) { runInBackground_ = on; }
  bool RunInBackground() const { return runInBackground_; }

  // ---- scheduling, used by the awaitables
  bool ShuttingDown() const { return shuttingDown_; }
  void ScheduleNextFrame(std::coroutine_handle<> h);
  void ScheduleEndOfFrame(std::coroutine_handle<> h);
  void ScheduleAfter(std::coroutine_handle<> h, double seconds, bool realTime);
  void ScheduleWhen(std::coroutine_handle<> h, std::function<bool()> condition);
  // A wait that ends from outside (a completion): parked until Resume().
  void Park(std::coroutine_handle<> h);
  void ResumeParked(std::coroutine_handle<> h);
  size_t WaitingTaskCount() const;

 private:
  struct Timed {
    std::coroutine_handle<> h;
    double deadline;
    bool real;
    int64_t sinceFrame;
  };
  struct Conditional {
    std::coroutine_handle<> h;
    std::function<bool()> condition;
    int64_t sinceFrame;
  };
  struct Hook {
    int id;
    std::function<void()> fn;
  };

  void DeliverPosted();
  void ResumeWaits();
  void DrainReady();
  void ResumeEndOfFrame();
  void FlushDestroyed();
  void RunHooks(std::vector<Hook>& hooks);
  bool BackTaken();
  void CancelAllWaits();
  std::vector<GameObject*> LiveObjects() const;
  void Wake();

  std::shared_ptr<Clock> clock_;
  double lastNow_ = 0;
  double time_ = 0, deltaTime_ = 0, unscaledTime_ = 0, unscaledDelta_ = 0;
  double timeScale_ = 1;
  double maxDelta_ = 1.0 / 3;
  int64_t frameCount_ = 0;
  // When the last frames began, the newest at frameCount_ % kRecentStarts.
  static constexpr int kRecentStarts = 8;
  double recentStarts_[kRecentStarts] = {};
  int targetFrameRate_ = 60;
  bool inFrame_ = false;
  bool shuttingDown_ = false;

  std::function<void()> ioPump_;
  std::vector<Hook> updateHooks_, renderHooks_;
  std::vector<std::pair<int, std::function<bool()>>> backTakers_;
  int nextHookId_ = 1;

  mutable std::mutex postMutex_;
  std::vector<std::function<void()>> posted_;
  bool backPending_ = false;  // guarded by postMutex_
  bool backDown_ = false;

  std::vector<std::unique_ptr<GameObject>> objects_;
  bool pendingDestroy_ = false;

  std::vector<std::pair<std::coroutine_handle<>, int64_t>> nextFrame_;
  std::vector<std::coroutine_handle<>> endOfFrame_;
  std::vector<Timed> timed_;
  std::vector<Conditional> conditional_;
  std::vector<std::coroutine_handle<>> parked_;
  std::deque<std::coroutine_handle<>> ready_;

  bool quitRequested_ = false;
  bool runInBackground_ = false;
  std::function<void()> quitHandler_;

  std::mutex wakeMutex_;
  std::function<void()> wake_;  // guarded by wakeMutex_
  std::atomic<bool> woken_{false};  // the handler ran and NextFrameDue has not been asked since
};

}  // namespace platform

#include "platform/core/Awaitables.h"
