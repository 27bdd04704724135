/*
 * One Tables object holds the two phase lists and the functions that run them.
 * LifeCycleManager::Start lists the managers of the upper layers, then the shell's, offers each to
 * INIT before UPDATE and runs INIT; Update later runs the UPDATE phase. After OnDisable has
 * emptied the functions, Run does nothing until Reset builds new tables.
 */
#include "app/LifeCycle.h"

#include "app/GameManager.h"
#include "app/Global.h"
#include "support/AudioManager.h"
#include "support/EFPS.h"
#include "support/PoolManager.h"
#include "support/Singletons.h"

namespace ZarnGame {
namespace {
struct Tables {
  LifeCycle<IInit> init;
  LifeCycle<IUpdate> update;
  std::map<LifeName, std::function<void()>> funs;
};

// Times counts the skipped frames. With UpdateTimes 2 it goes 0, 1, 2 over two skipped frames, and
// the third frame sets it back to 0 and calls UpdateFun.
void UpdateStep(IUpdate* o) {
  if (o->Times() < o->UpdateTimes()) {
    o->SetTimes(o->Times() + 1);
    return;
  }
  o->SetTimes(0);
  o->UpdateFun();
}

std::unique_ptr<Tables> MakeTables() {
  auto t = std::make_unique<Tables>();
  // The functions capture the address of the heap object, which stays the same when the unique_ptr
  // is moved to the caller.
  Tables* raw = t.get();
  raw->funs[LifeName::INIT] = [raw] { raw->init.Execute([](IInit* o) { o->Init(); }); };
  raw->funs[LifeName::UPDATE] = [raw] { raw->update.Execute(&UpdateStep); };
  return t;
}

std::unique_ptr<Tables>& Holder() {
  static std::unique_ptr<Tables> tables = MakeTables();
  return tables;
}

Tables& T() { return *Holder(); }

}  // namespace

LifeCycle<IInit>& LifeCycleConfig::InitPhase() { return T().init; }
LifeCycle<IUpdate>& LifeCycleConfig::UpdatePhase() { return T().update; }

ILifeCycle* LifeCycleConfig::Phase(LifeName name) {
  // Any name other than INIT gives the UPDATE phase.
  return name == LifeName::INIT ? static_cast<ILifeCycle*>(&T().init) : &T().update;
}

const std::vector<LifeName>& LifeCycleConfig::Names() {
  static const std::vector<LifeName> names{LifeName::INIT, LifeName::UPDATE};
  return names;
}

void LifeCycleConfig::Run(LifeName name) {
  auto it = T().funs.find(name);
  if (it == T().funs.end() || !it->second) return;
  // Runs a copy, so a step that calls ClearFuns does not destroy the function being executed.
  auto fn = it->second;
  fn();
}

void LifeCycleConfig::ClearFuns() { T().funs.clear(); }

// Frees the old tables, so references and pointers obtained earlier from InitPhase, UpdatePhase or
// Phase must not be used afterwards.
void LifeCycleConfig::Reset() { Holder() = MakeTables(); }

void LifeCycleAddConfig::Init() {
  // Reading each Inst creates the manager. The managers of the layers above (the HTTP
  // manager, later the WeChat component) were added by the start-up before this.
  Add(LifeObject::Of(PoolManager::Inst()));
  Add(LifeObject::Of(AudioManager::Inst()));
  Add(LifeObject::Of(GameManager::Inst()));
  // ShowFPS is read only here, so it has to be set before the registry starts.
  if (Global::ShowFPS) Add(LifeObject::Of(EFPS::Inst()));
}

void LifeCycleManager::Init() { Start({}); }

void LifeCycleManager::Start(const std::vector<LifeObject>& above) {
  LifeCycleAddConfig config;
  config.Objects = above;
  config.Init();
  TakeAndInit(config.Objects);
}

void LifeCycleManager::TakeAndInit(const std::vector<LifeObject>& objects) {
  // An object that is both IInit and IUpdate stops at INIT and gets no UpdateFun calls unless it
  // is also added to UPDATE by name.
  for (const auto& o : objects) {
    // The first phase that accepts the object keeps it.
    for (LifeName name : LifeCycleConfig::Names())
      if (LifeCycleConfig::Phase(name)->Add(o)) break;
  }
  // Runs over the whole INIT list, not just the objects taken here, so a second call initialises
  // earlier members again.
  LifeCycleConfig::Run(LifeName::INIT);
}

void LifeCycleManager::Add(LifeName name, const LifeObject& o) { LifeCycleConfig::Phase(name)->Add(o); }

void LifeCycleManager::Remove(LifeName name, const LifeObject& o) { LifeCycleConfig::Phase(name)->Remove(o); }

void LifeCycleManager::RemoveAll(const LifeObject& o) {
  for (LifeName name : LifeCycleConfig::Names()) LifeCycleConfig::Phase(name)->Remove(o);
}

void LifeCycleManager::Update() { LifeCycleConfig::Run(LifeName::UPDATE); }

// Empties the functions only; the members stay in their phases.
void LifeCycleManager::OnDisable() { LifeCycleConfig::ClearFuns(); }

}  // namespace ZarnGame

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ZarnGame::LifeCycleConfig::Reset(); });
}  // namespace
