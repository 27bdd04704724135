#pragma once
// The app manager: the back key (a screen's own back action, else the quit dialog where one
// listens, else press twice to quit),
// quitting, the online-time refresh loop and the user-data refresh callbacks.
#include "app/MessageManager.h"
#include "support/Singletons.h"
#include "platform/core/Task.h"
#include "support/Delegate.h"

namespace ZarnGame {

class GameManager : public ComponentSingletonAutoAdd<GameManager> {
 public:
  static constexpr const char* kQuitTip = "再点一次退出";

  float doubleClickStart = 0;
  float doubleClickTime = 2;

  void ClickQuit();
  void QuitApplicationGame();
  // Both start the online-time refresh loop with refreshOnLineTime seconds between calls.
  void GameStart(float gameSaveTime, float refreshOnLineTime);
  void StartGameSaveData(float gameSaveTime, float refreshOnLineTime);

  void RegisterRefreshUserDataFun(const Delegate<>::Handler& callback) { _refreshData.Add(callback); }
  void RemoveRefreshUserDataFun(const Delegate<>::Handler& callback) { _refreshData.Remove(callback); }
  void RefreshUserData();

 protected:
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  static platform::Task<> BackKeyLoop(platform::Handle<GameManager> self);
  static platform::Task<> OnlineTimeLoop(platform::Handle<GameManager> self, float seconds);

  Delegate<> _refreshData;
  Message::Subscription m_refreshSubscription;
  bool _backPressedOnce = false;
};

}  // namespace ZarnGame
