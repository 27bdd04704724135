/*
 * Runs the program in frames. Step reads the clock, delivers posted work, updates the live
 * objects, resumes coroutines whose waits are over and lastly frees what was destroyed. An
 * awaitable hands its coroutine to one of the engine's wait lists, and Step or the destructor
 * takes it out and resumes it. Post and PressKey lock what they share with the frame, while the
 * object and wait lists have no lock and belong to the thread that calls Step. Between frames a
 * host loop asks NextFrameDue when to step again, and the wake handler tells it of earlier
 * arrivals.
 */
#include "platform/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Diagnostics.h"

namespace platform {
namespace {
std::atomic<Engine*> g_engine{nullptr};
// Sums of frame deltas can fall just short of a deadline: ten steps of 0.1 add up to
// 0.9999999999999999, which must still end a wait of 1 second.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

namespace detail {

Engine* CurrentEngine() { return g_engine.load(); }

// A null engine counts as cancelled too. CancelAllWaits merely resumes tasks, so it takes a check
// like this one to turn that into an exception.
void ThrowIfCancelled(Engine* engine) {
  if (!engine || engine->ShuttingDown()) throw TaskCancelled();
}

void ParkOn(Engine* engine, std::coroutine_handle<> h) {
  if (engine && engine == g_engine.load()) engine->Park(h);
}

void WakeParked(Engine* engine, std::coroutine_handle<> h) {
  // A completion may outlive its engine; only the live engine is asked.
  if (engine && engine == g_engine.load()) engine->ResumeParked(h);
}

// TaskCancelled is caught first, whatever it derives from, because it is the normal end of a task
// at shutdown and not worth a report.
void ReportTaskFailure(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const TaskCancelled&) {
  } catch (const std::exception& e) {
    Report(LogLevel::Error, std::string("task failed: ") + e.what());
  } catch (...) {
    Report(LogLevel::Error, "task failed with an unknown error");
  }
}

}  // namespace detail

// Returning false lets the coroutine carry on at once instead of suspending, so during shutdown no
// new entry reaches the wait lists. The other awaitables below do the same.
bool NextFrame::await_suspend(std::coroutine_handle<> h) {
  if (!engine || engine->ShuttingDown()) return false;
  engine->ScheduleNextFrame(h);
  return true;
}

bool EndOfFrame::await_suspend(std::coroutine_handle<> h) {
  if (!engine || engine->ShuttingDown()) return false;
  engine->ScheduleEndOfFrame(h);
  return true;
}

bool WaitSeconds::await_suspend(std::coroutine_handle<> h) {
  if (!engine || engine->ShuttingDown()) return false;
  engine->ScheduleAfter(h, seconds, false);
  return true;
}

bool WaitRealSeconds::await_suspend(std::coroutine_handle<> h) {
  if (!engine || engine->ShuttingDown()) return false;
  engine->ScheduleAfter(h, seconds, true);
  return true;
}

bool WaitUntil::await_suspend(std::coroutine_handle<> h) {
  if (!engine || engine->ShuttingDown()) return false;
  engine->ScheduleWhen(h, condition);
  return true;
}

Engine::Engine(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
  Engine* expected = nullptr;
  // The exchange claims the slot in one step, so of two engines made at the same moment on two
  // threads just one succeeds.
  if (!g_engine.compare_exchange_strong(expected, this)) {
    std::fprintf(stderr, "platform::Engine: a second engine was made while one exists\n");
    std::abort();
  }
  lastNow_ = clock_->Now();
}

// The flag goes first so that resumed tasks find the engine shutting down. g_engine is cleared
// last, so teardown code can still call Inst.
Engine::~Engine() {
  shuttingDown_ = true;
  CancelAllWaits();
  inFrame_ = false;
  // All are marked before the first TearDown, so Find no longer returns an object that is about to
  // go. The memory stays until every TearDown has run.
  for (auto* o : LiveObjects()) o->destroyed_ = true;
  // Tear down in reverse creation order, so later objects go before what they used.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->TearDown();
  objects_.clear();
  CancelAllWaits();  // waits started from OnDestroy
  g_engine.store(nullptr);
}

Engine& Engine::Inst() {
  Engine* e = g_engine.load();
  if (!e) {
    std::fprintf(stderr, "platform::Engine::Inst(): no engine exists; make one first\n");
    std::abort();
  }
  return *e;
}

Engine* Engine::Current() { return g_engine.load(); }

double Engine::RealTime() const { return clock_->Now(); }

void Engine::Step() {
  if (inFrame_) {
    Report(LogLevel::Error, "Engine::Step called inside a frame; ignored");
    return;
  }
  // Runs before the frame number goes up, so a next-frame wait started in here carries the old
  // number and ends in this same frame.
  if (ioPump_) ioPump_();

  double now = clock_->Now();
  // A clock that went back gives 0, and a long stall is cut to maxDelta_: with a limit of 0.1, a 3
  // s pause moves the time by 0.1 s. The rest is dropped, since lastNow_ takes the full value.
  double delta = std::clamp(now - lastNow_, 0.0, maxDelta_);
  lastNow_ = now;
  unscaledDelta_ = delta;
  unscaledTime_ += delta;
  deltaTime_ = delta * timeScale_;
  time_ += deltaTime_;
  ++frameCount_;
  recentStarts_[frameCount_ % kRecentStarts] = now;
  inFrame_ = true;

  {
    // Presses since the last frame merge into one, seen for a single frame. The takers are asked
    // after the lock is released, so they may call Post or PressKey.
    std::lock_guard lock(postMutex_);
    backDown_ = backPending_;
    backPending_ = false;
  }
  if (backDown_) backDown_ = !BackTaken();
  DeliverPosted();

  // A snapshot, so objects made during the pass are not visited by it. The pointers stay valid
  // because Destroy inside a frame only marks.
  for (auto* o : LiveObjects())
    if (!o->destroyed_ && o->active_) o->RunStartsAndUpdates();
  RunHooks(updateHooks_);

  ResumeWaits();

  for (auto* o : LiveObjects())
    if (!o->destroyed_ && o->active_) o->RunLateUpdates();
  RunHooks(renderHooks_);
  ResumeEndOfFrame();

  // Must come before inFrame_ is cleared: a Destroy called from a TearDown then marks its object
  // for the next round instead of starting a nested flush.
  FlushDestroyed();
  inFrame_ = false;
}

void Engine::RunFrames(int count, double dt) {
  // With any other clock nothing is advanced: the frames run back to back and dt has no effect.
  VirtualClock* vc = virtualClock();
  for (int i = 0; i < count; ++i) {
    if (vc) vc->Advance(dt);
    Step();
  }
}

void Engine::RunFor(double seconds, double dt) {
  // Adding 0.5 rounds to the nearest frame count: 0.3 / 0.1 is 2.9999999999999996, which plain
  // truncation would make 2 frames instead of 3.
  int frames = static_cast<int>(seconds / dt + 0.5);
  RunFrames(frames, dt);
}

bool Engine::RunUntil(const std::function<bool()>& pred, double maxSeconds, double dt) {
  int frames = static_cast<int>(maxSeconds / dt + 0.5);
  for (int i = 0; i < frames; ++i) {
    if (pred()) return true;
    RunFrames(1, dt);
  }
  return pred();
}

int Engine::AddUpdateHook(std::function<void()> hook) {
  // Hooks and back takers draw ids from one counter, so RemoveHook can look an id up in every list
  // without mixing them up.
  updateHooks_.push_back({nextHookId_, std::move(hook)});
  return nextHookId_++;
}

int Engine::AddRenderHook(std::function<void()> hook) {
  renderHooks_.push_back({nextHookId_, std::move(hook)});
  return nextHookId_++;
}

int Engine::AddBackTaker(std::function<bool()> taker) {
  backTakers_.emplace_back(nextHookId_, std::move(taker));
  return nextHookId_++;
}

void Engine::RemoveHook(int id) {
  for (auto* hooks : {&updateHooks_, &renderHooks_})
    for (auto& h : *hooks)
      if (h.id == id) h.fn = nullptr;  // removed after the current pass
  // Takers can be erased at once because BackTaken walks a copy; one removed during that walk is
  // still asked in it.
  std::erase_if(backTakers_, [id](const auto& t) { return t.first == id; });
}

bool Engine::BackTaken() {
  // A copy: a taker may add or remove takers.
  auto takers = backTakers_;
  // The newest taker is asked first, and the first to return true keeps the press from the older
  // ones and from GetKeyDown.
  for (auto it = takers.rbegin(); it != takers.rend(); ++it)
    if (it->second && it->second()) return true;
  return false;
}

void Engine::RunHooks(std::vector<Hook>& hooks) {
  // The size is read again on each turn, so a hook added during the pass runs in that pass.
  for (size_t i = 0; i < hooks.size(); ++i) {
    if (!hooks[i].fn) continue;
    auto fn = hooks[i].fn;  // a hook may add hooks, which reallocates the vector
    fn();
  }
  std::erase_if(hooks, [](const Hook& h) { return !h.fn; });
}

void Engine::Post(std::function<void()> work) {
  {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(work));
  }
  Wake();
}

void Engine::SendMessage(std::string objectName, std::string method, std::string argument) {
  Post([this, objectName = std::move(objectName), method = std::move(method), argument = std::move(argument)] {
    // The name is looked up on delivery, not on sending, so an object made in between is found.
    // Among equal names the oldest live object gets the message.
    GameObject* target = Find(objectName);
    if (!target) {
      Report(LogLevel::Warning, "SendMessage " + method + ": no object named " + objectName);
      return;
    }
    if (target->Deliver(method, argument) == 0)
      Report(LogLevel::Warning, "SendMessage " + method + " on " + objectName + " has no receiver");
  });
}

void Engine::DeliverPosted() {
  std::vector<std::function<void()>> work;
  {
    std::lock_guard lock(postMutex_);
    // Swapping keeps the lock short and lets work post more work, which then waits for the next
    // frame.
    work.swap(posted_);
  }
  for (auto& w : work) {
    try {
      w();
    } catch (const std::exception& e) {
      Report(LogLevel::Error, std::string("posted work failed: ") + e.what());
    }
  }
}

GameObject* Engine::CreateGameObject(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(this, std::move(name)));
  return objects_.back().get();
}

GameObject* Engine::Find(const std::string& name) const {
  for (const auto& o : objects_)
    if (!o->destroyed_ && o->name_ == name) return o.get();
  return nullptr;
}

// Outside a frame the object is freed before this returns; inside one it stays readable until the
// frame ends.
void Engine::Destroy(GameObject* object) {
  if (!object || object->destroyed_) return;
  object->destroyed_ = true;
  pendingDestroy_ = true;
  if (!inFrame_) FlushDestroyed();
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (object) object->persistent_ = true;
}

void Engine::LoadScene() {
  for (auto* o : LiveObjects())
    if (!o->persistent_) Destroy(o);
}

size_t Engine::ObjectCount() const {
  size_t n = 0;
  for (const auto& o : objects_)
    if (!o->destroyed_) ++n;
  return n;
}

std::vector<GameObject*> Engine::LiveObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_)
    if (!o->destroyed_) out.push_back(o.get());
  return out;
}

void Engine::FlushDestroyed() {
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->FlushDestroyedComponents();
  if (!pendingDestroy_) return;
  // Cleared before the rounds, since a Destroy during TearDown sets it again: a chain longer than
  // 16 rounds is continued by the next flush.
  pendingDestroy_ = false;
  // OnDestroy may destroy further objects; keep going until nothing is pending.
  for (int round = 0; round < 16; ++round) {
    // Dead objects leave the list before TearDown runs, so Find and CreateGameObject called from
    // there meet no empty entries.
    std::vector<std::unique_ptr<GameObject>> dead;
    for (auto& o : objects_)
      if (o->destroyed_) dead.push_back(std::move(o));
    std::erase_if(objects_, [](const auto& o) { return !o; });
    if (dead.empty()) break;
    for (auto& o : dead) o->TearDown();
  }
}

void Engine::PressKey(Key key) {
  {
    std::lock_guard lock(postMutex_);
    if (key == Key::Back) backPending_ = true;
  }
  Wake();
}

bool Engine::GetKeyDown(Key key) const { return key == Key::Back && backDown_; }

void Engine::Quit() {
  quitRequested_ = true;
  if (quitHandler_) quitHandler_();
}

// The frame number keeps a wait from ending in the frame it began: stored in frame 7, it fails 7 <
// 7 and is resumed in frame 8.
void Engine::ScheduleNextFrame(std::coroutine_handle<> h) { nextFrame_.push_back({h, frameCount_}); }

void Engine::ScheduleEndOfFrame(std::coroutine_handle<> h) { endOfFrame_.push_back(h); }

void Engine::ScheduleAfter(std::coroutine_handle<> h, double seconds, bool realTime) {
  // The deadline is kept in the time it is measured by: at time_ 10 a scaled wait of 2 ends at 12,
  // which takes 4 real seconds at a time scale of 0.5.
  double base = realTime ? clock_->Now() : time_;
  timed_.push_back({h, base + seconds, realTime, frameCount_});
  // Inside a frame the loop asks for the next deadline when the frame ends anyway.
  if (!inFrame_) Wake();
}

void Engine::ScheduleWhen(std::coroutine_handle<> h, std::function<bool()> condition) {
  conditional_.push_back({h, std::move(condition), frameCount_});
}

void Engine::Park(std::coroutine_handle<> h) { parked_.push_back(h); }

void Engine::ResumeParked(std::coroutine_handle<> h) {
  // A handle that was already woken or cancelled is no longer listed and is ignored. A found one
  // is queued, not resumed here, so the caller is not re-entered by the task.
  auto it = std::find(parked_.begin(), parked_.end(), h);
  if (it == parked_.end()) return;
  parked_.erase(it);
  ready_.push_back(h);
  if (!inFrame_) Wake();
}

size_t Engine::WaitingTaskCount() const {
  return nextFrame_.size() + endOfFrame_.size() + timed_.size() + conditional_.size() + parked_.size() +
         ready_.size();
}

void Engine::SetWakeHandler(std::function<void()> wake) {
  std::lock_guard lock(wakeMutex_);
  wake_ = std::move(wake);
  // Lets the next arrival through to the new handler even if the old one was already called.
  woken_.store(false);
}

void Engine::Wake() {
  // A burst of arrivals between two frames costs one call of the handler.
  if (woken_.exchange(true)) return;
  std::lock_guard lock(wakeMutex_);
  if (wake_) wake_();
}

bool Engine::WorkWaiting() const {
  if (!ready_.empty()) return true;
  std::lock_guard lock(postMutex_);
  return !posted_.empty() || backPending_;
}

double Engine::NextFrameDue(double interval, double minGap, double quickGap, int quickFrames) {
  // The ring holds kRecentStarts frame starts, so going back that many would land on the current
  // frame's own slot.
  quickFrames = std::clamp(quickFrames, 0, kRecentStarts - 1);
  // The frame `quickFrames` back began within the interval: that many came quickly already.
  const bool spent = quickFrames == 0 ||
                     (frameCount_ >= quickFrames &&
                      lastNow_ - recentStarts_[(frameCount_ - quickFrames) % kRecentStarts] < interval);
  // With quickFrames 2 and interval 0.1, frames begun at 1.00, 1.01 and 1.02 have used up the
  // allowance, as 0.02 < 0.1, and minGap applies; had the first begun at 0.80, the shorter gap
  // would.
  return NextFrameDue(interval, spent ? minGap : std::min(minGap, quickGap));
}

double Engine::NextFrameDue(double interval, double minGap) {
  // Re-armed before looking, so whatever arrives from now on wakes the loop again.
  woken_.store(false);
  const double soonest = lastNow_ + std::max(0.0, minGap);
  double due = lastNow_ + interval;
  if (WorkWaiting()) due = soonest;
  for (const Timed& t : timed_) {
    double at = t.deadline;
    if (!t.real) {
      // Frame time runs at the time scale from the last frame's start; stopped, it never gets there.
      if (timeScale_ <= 0) continue;
      // With lastNow_ 5, time_ 12, deadline 12.2 and scale 0.5 the wait ends at 5 + 0.2 / 0.5 =
      // 5.4.
      at = lastNow_ + (t.deadline - time_) / timeScale_;
    }
    due = std::min(due, at);
  }
  // An overdue deadline still keeps the minimum gap after the last frame.
  return std::max(due, soonest);
}

void Engine::ResumeWaits() {
  // Waits that began in this frame are first tested in the next one.
  std::vector<std::coroutine_handle<>> due;
  {
    // Due handles are collected first and resumed after the swaps, because a resumed task may add
    // to these same lists.
    std::vector<std::pair<std::coroutine_handle<>, int64_t>> keep;
    for (auto& [h, since] : nextFrame_) (since < frameCount_ ? due.push_back(h) : keep.push_back({h, since}));
    nextFrame_.swap(keep);
  }
  {
    double realNow = clock_->Now();
    std::vector<Timed> keep;
    for (auto& t : timed_) {
      double now = t.real ? realNow : time_;
      if (t.sinceFrame < frameCount_ && now + kTimeEpsilon >= t.deadline)
        due.push_back(t.h);
      else
        keep.push_back(t);
    }
    timed_.swap(keep);
  }
  for (auto h : due) h.resume();
  // What finished before the conditions are tested (I/O delivered at the frame's start)
  // runs first, so a condition that waits on its outcome holds in this same frame.
  DrainReady();

  // Conditions are tested once per frame, in the order the waits began.
  std::vector<Conditional> waiting;
  // Emptied first, so waits started by a condition or a resumed task collect in conditional_ and
  // are tested from the next frame on. A condition that throws counts as not met and is tried
  // again.
  waiting.swap(conditional_);
  for (auto& c : waiting) {
    bool holds = false;
    if (c.sinceFrame < frameCount_) {
      try {
        holds = c.condition();
      } catch (const std::exception& e) {
        Report(LogLevel::Error, std::string("wait condition failed: ") + e.what());
      }
    }
    if (holds)
      c.h.resume();
    else
      conditional_.push_back(std::move(c));
  }

  DrainReady();
}

void Engine::DrainReady() {
  while (!ready_.empty()) {
    auto h = ready_.front();
    // Removed before resuming, as the task may queue others; those run in this same loop.
    ready_.pop_front();
    h.resume();
  }
}

void Engine::ResumeEndOfFrame() {
  std::vector<std::coroutine_handle<>> due;
  // A task that waits for the end of the frame again lands in the emptied list and resumes a frame
  // later.
  due.swap(endOfFrame_);
  for (auto h : due) h.resume();
}

// More than one round can be needed because ParkOn does not test for shutdown, so a task may park
// again while it unwinds. The limit ends the loop if tasks keep doing so.
void Engine::CancelAllWaits() {
  // Every wait resumes and throws TaskCancelled; unwinding tasks may not wait again.
  for (int round = 0; round < 1000 && WaitingTaskCount() > 0; ++round) {
    std::vector<std::coroutine_handle<>> all;
    for (auto& [h, since] : nextFrame_) all.push_back(h);
    for (auto& t : timed_) all.push_back(t.h);
    for (auto& c : conditional_) all.push_back(c.h);
    all.insert(all.end(), endOfFrame_.begin(), endOfFrame_.end());
    all.insert(all.end(), parked_.begin(), parked_.end());
    all.insert(all.end(), ready_.begin(), ready_.end());
    nextFrame_.clear();
    timed_.clear();
    conditional_.clear();
    endOfFrame_.clear();
    parked_.clear();
    ready_.clear();
    for (auto h : all) h.resume();
  }
}

}  // namespace platform
