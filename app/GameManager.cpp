/*
 * Start launches a coroutine that polls the back key at the end of each frame, and ClickQuit
 * passes a press down a chain: the top screen's action, then a listener for the quit request, then
 * press-twice-to-quit. The online-time loops and the user-data refresh run beside it. The
 * coroutines hold a handle instead of `this`, so they end once the manager is gone.
 */
#include "app/GameManager.h"

#include "app/Global.h"
#include "app/Notices.h"
#include "platform/core/Engine.h"

namespace ZarnGame {

void GameManager::Start() {
  Message::MessageManager::Inst()->Resubscribe<UserDataRefreshRequested>(
      m_refreshSubscription, [this](const UserDataRefreshRequested&) { RefreshUserData(); });
  platform::Spawn(BackKeyLoop(SelfHandle<GameManager>()));
}

void GameManager::OnDisable() { _refreshData.Clear(); }

void GameManager::OnDestroy() {
  // Exists() is asked first so that teardown does not go through Inst() when there is no bus.
  if (Message::MessageManager::Exists()) Message::MessageManager::Inst()->Unsubscribe(m_refreshSubscription);
}

platform::Task<> GameManager::BackKeyLoop(platform::Handle<GameManager> self) {
  // Once per frame, at its end, for the rest of the process.
  while (true) {
    co_await platform::EndOfFrame();
    // Read again after each wait, since the manager may have been destroyed while the coroutine
    // was suspended.
    GameManager* manager = self.Get();
    if (!manager) co_return;
    if (platform::Engine::Inst().GetKeyDown(platform::Key::Back)) manager->ClickQuit();
  }
}

void GameManager::ClickQuit() {
  if (Global::firstendAction) {
    auto action = Global::firstendAction;  // the action may replace itself
    action();
    return;
  }
  if (Message::MessageManager::Inst()->Publish(QuitConfirmRequested{})) return;
  float now = static_cast<float>(platform::Engine::Inst().Time());
  // The first press of the run always asks first, however early it comes.
  if (!_backPressedOnce || now - doubleClickStart > doubleClickTime) {
    _backPressedOnce = true;
    doubleClickStart = now;
    Notices::ShowTip(kQuitTip, 2.5f);
    return;
  }
  // With doubleClickTime 2, presses at 10 and 11.5 quit, while a second press at 12.5 shows the
  // tip and opens a new window. Two presses with the same time value do not quit.
  if (now > doubleClickStart) QuitApplicationGame();
}

void GameManager::QuitApplicationGame() { platform::Engine::Inst().Quit(); }

void GameManager::GameStart(float /*gameSaveTime*/, float refreshOnLineTime) {
  platform::Spawn(OnlineTimeLoop(SelfHandle<GameManager>(), refreshOnLineTime));
}

void GameManager::StartGameSaveData(float /*gameSaveTime*/, float refreshOnLineTime) {
  platform::Spawn(OnlineTimeLoop(SelfHandle<GameManager>(), refreshOnLineTime));
}

platform::Task<> GameManager::OnlineTimeLoop(platform::Handle<GameManager> self, float seconds) {
  while (self) {
    // The wait comes first, so the first announcement is one full period after the start.
    co_await platform::WaitSeconds(seconds);
    if (!self) co_return;
    Notices::Announce(OnlineTimeRefreshDue{}, "online-time refresh");
  }
}

void GameManager::RefreshUserData() { _refreshData.Invoke(); }

}  // namespace ZarnGame
