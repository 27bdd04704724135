/*
 * Holds the storage and starting values of the process-wide state, and registers Reset to run at
 * each process reset. Reset repeats the starting values by hand, so a default changed in a
 * definition must be changed there too, or later tests start from a different state than a fresh
 * process.
 */
#include "app/Global.h"

#include "support/Singletons.h"

std::string Global::KEY = "pwemrtuz";
std::string Global::HttpDESKEY;
bool Global::IsInitAnimals = false;
std::string Global::version_Game;
int Global::tjhcNum = 0;
int Global::DevolopType = 0;
int Global::readIDType = 0;
int Global::loadType = 0;
int Global::loadLocation = 0;
ZarnGame::GameConfig Global::local_gameConfig;
bool Global::FreeLogin = false;
// Starts false although GameConfig's own default is true, so LifeCycleAddConfig adds no frame-rate
// display until the start-up has copied the configuration.
bool Global::ShowFPS = false;
bool Global::IsAuditMode = false;
int Global::Retry = 1;
int Global::RetryInterval = 5;
bool Global::LoadEncryptionData = false;
bool Global::RequestWeb = false;
bool Global::musicOn = true;
bool Global::soundOn = true;
bool Global::isReady = false;
int Global::rewardRedCount = 0;
int Global::dailyVideoCount = 0;
bool Global::isA = false;
std::function<void()> Global::secondEndAction;
std::function<void()> Global::firstendAction;

void Global::Reset() {
  HttpDESKEY.clear();
  IsInitAnimals = false;
  version_Game.clear();
  tjhcNum = 0;
  DevolopType = readIDType = loadType = loadLocation = 0;
  // Brings back the record's member defaults, such as Retry 1, not zeroes.
  local_gameConfig = {};
  FreeLogin = ShowFPS = IsAuditMode = false;
  Retry = 1;
  RetryInterval = 5;
  LoadEncryptionData = false;
  RequestWeb = false;
  musicOn = soundOn = true;
  isReady = false;
  rewardRedCount = dailyVideoCount = 0;
  isA = false;
  secondEndAction = nullptr;
  firstendAction = nullptr;
}

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { Global::Reset(); });
}  // namespace
