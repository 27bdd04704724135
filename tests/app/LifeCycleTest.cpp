/*
 * Objects are handed to the life-cycle registry and counted as the engine runs frames, to show
 * which phase takes them, how often they update and when they stop. The registry places an object
 * in one phase only, so one that can do both is initialised but not updated. The singleton test
 * covers how the different kinds are created and what a scene change does to them.
 */
#include "AppFixture.h"
#include "app/GameManager.h"
#include "app/LifeCycle.h"
#include "app/ObservableMgr.h"
#include "support/PoolManager.h"

using namespace ZarnGame;

namespace {

// Fits both phases. The registry reads and writes its frame count through Times and SetTimes,
// while UpdateTimes gives the number of frames to skip between updates.
struct Counter : IInit, IUpdate {
  int inits = 0;
  std::vector<int64_t> updatedOn;
  int times = 0, every = 0;
  void Init() override { ++inits; }
  int Times() const override { return times; }
  void SetTimes(int t) override { times = t; }
  int UpdateTimes() const override { return every; }
  void UpdateFun() override { updatedOn.push_back(platform::Engine::Inst().FrameCount()); }
};

// Has no Init, so the registry can only take it into the update phase. It records frame numbers,
// which show when it ran as well as how often.
struct UpdateOnly : IUpdate {
  std::vector<int64_t> updatedOn;
  int times = 0, every = 0;
  int Times() const override { return times; }
  void SetTimes(int t) override { times = t; }
  int UpdateTimes() const override { return every; }
  void UpdateFun() override { updatedOn.push_back(platform::Engine::Inst().FrameCount()); }
};

using LifeCycleTest = AppFixture;

TEST_F(LifeCycleTest, RegistryMakesTheManagersAndTakesEachIntoTheFirstPhaseThatAcceptsIt) {
  LifeCycleManager::Inst()->Init();
  EXPECT_NE(engine->Find("PoolManager"), nullptr);
  EXPECT_NE(engine->Find("GameManager"), nullptr);
  EXPECT_EQ(engine->Find("EFPS"), nullptr);  // ShowFPS is off
  EXPECT_TRUE(engine->Find("GameManager")->SurvivesSceneChange());

  Counter both;
  UpdateOnly updater;
  LifeCycleManager::Inst()->TakeAndInit({LifeObject::Of(&both), LifeObject::Of(&updater)});
  engine->RunFrames(5);
  EXPECT_EQ(updater.updatedOn.size(), 5u);
  EXPECT_EQ(both.inits, 1);
  EXPECT_TRUE(both.updatedOn.empty());  // initialised, never updated
}

TEST_F(LifeCycleTest, AMemberRunsOnEveryNPlusOnethFrame) {
  LifeCycleManager* manager = LifeCycleManager::Inst();
  UpdateOnly two, zero;
  // Two frames are skipped and the third runs, so nine frames give updates on 3, 6 and 9. With 0
  // no frame is skipped.
  two.every = 2;
  manager->Add(LifeName::UPDATE, LifeObject::Of(&two));
  manager->Add(LifeName::UPDATE, LifeObject::Of(&zero));
  manager->Add(LifeName::UPDATE, LifeObject::Of(&zero));  // a second add changes nothing
  engine->RunFrames(9);
  EXPECT_EQ(two.updatedOn, (std::vector<int64_t>{3, 6, 9}));
  EXPECT_EQ(zero.updatedOn.size(), 9u);
}

TEST_F(LifeCycleTest, DisablingTheRegistryStopsBothPhasesForGood) {
  LifeCycleManager* manager = LifeCycleManager::Inst();
  UpdateOnly member;
  manager->Add(LifeName::UPDATE, LifeObject::Of(&member));
  engine->RunFrames(2);
  manager->SetEnabled(false);
  // Enabling again doesn't bring the members back, so the count stays at the two frames run
  // before. The init phase is dead too: a member added later isn't initialised even by a direct
  // run.
  manager->SetEnabled(true);
  engine->RunFrames(3);
  EXPECT_EQ(member.updatedOn.size(), 2u);
  Counter late;
  manager->Add(LifeName::INIT, LifeObject::Of(&late));
  LifeCycleConfig::Run(LifeName::INIT);
  EXPECT_EQ(late.inits, 0);
}

// Only its base matters: it makes this a component type, which a plain singleton must refuse to
// create.
struct Scene : platform::Component {};

TEST_F(LifeCycleTest, SingletonKindsAndTheirCreationErrors) {
  // A plain singleton of a component type is refused with an error.
  Log::IsActive(true);
  EXPECT_EQ(NormalSingleton<Scene>::Inst(), nullptr);
  // The scene-placed kind is empty until one exists, and its static calls do nothing then.
  EXPECT_EQ(ObservableMgr::Inst(), nullptr);
  int calls = 0;
  auto tick = Delegate<>::Make([&] { ++calls; });
  // With no hub yet this registration is dropped, not kept for later, so the same delegate is
  // registered again once the hub exists.
  ObservableMgr::RegisterRefreshUpdateFun(tick);
  ObservableMgr::Init(engine->CreateGameObject("Launch"));
  ObservableMgr::Init(engine->CreateGameObject("Other"));  // one hub only
  ASSERT_NE(ObservableMgr::Inst(), nullptr);
  EXPECT_EQ(engine->Find("Other")->GetComponent<ObservableMgr>(), nullptr);
  ObservableMgr::RegisterRefreshUpdateFun(tick);
  engine->RunFrames(3);
  EXPECT_EQ(calls, 3);
  // The auto-added kind survives a scene change; the scene-placed one goes with its scene.
  GameManager* gm = GameManager::Inst();
  // The pointer taken before the load is compared afterwards, because Inst alone would not tell a
  // surviving manager from a newly made one.
  engine->LoadScene();
  engine->RunFrames(1);
  EXPECT_EQ(GameManager::Inst(), gm);
  EXPECT_EQ(ObservableMgr::Inst(), nullptr);
}

}  // namespace

namespace {

class Ticker : public platform::Component, public IUpdate {
 public:
  int Times() const override { return times; }
  void SetTimes(int t) override { times = t; }
  int UpdateTimes() const override { return 0; }
  void UpdateFun() override { ++steps; }
  int times = 0;
  // Static, so the count can still be read after the component has been destroyed.
  static inline int steps = 0;
};

TEST_F(LifeCycleTest, AMemberDestroyedWithoutLeavingIsDroppedNotCalled) {
  LifeCycleManager::Inst()->Init();
  auto* object = engine->CreateGameObject("ticker");
  Ticker::steps = 0;
  LifeCycleManager::Inst()->TakeAndInit({LifeObject::Of(object->AddComponent<Ticker>())});
  engine->RunFrames(2);
  EXPECT_EQ(Ticker::steps, 2);
  // The phase may hold members of the managers as well, so the test compares with this count
  // instead of a fixed number.
  const size_t members = LifeCycleConfig::UpdatePhase().Count();
  // The object goes without telling the registry. The next frames must notice that, drop the
  // member and leave the step count at 2.
  engine->Destroy(object);
  engine->RunFrames(3);  // under the sanitizer a call after the free would fail here
  EXPECT_EQ(Ticker::steps, 2);
  EXPECT_EQ(LifeCycleConfig::UpdatePhase().Count(), members - 1);
}

}  // namespace
