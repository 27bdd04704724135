#pragma once
// The start-up's configuration fetch and version gate; it fills the start-up record
// (app/GameInit.h).
#include "platform/core/Task.h"

namespace ZarnGame {
class HttpCallBackArgs;
}

class GameInitFlow {
 public:
  // Loading view, configuration fetch, version gate; then the privacy gate and the native
  // start-up.
  static platform::Task<> Init();
  // The configuration fetch; a failure offers the network pop-up, whose button fetches again.
  static void RequestGameConfig();
  // The configuration answer (the fetch's callback, handed down to the server call).
  static void InitGameConfig(ZarnGame::HttpCallBackArgs* args);
  static void GameConfigFailed(ZarnGame::HttpCallBackArgs* args);
  // The installer step after the update package has downloaded: true when the system
  // installer took the file, false when it stays for the user (the desktop stand-in).
  static bool updateCallBack();
  // The tab shell and the main chat are built and laid out closed while the loading view
  // waits, so that opening them after sign-in only shows them. What depends on the user
  // (allowance, membership, chat ids) is read when it is used, after sign-in.
  static platform::Task<> PrepareTabShell();
  // Once the tab shell shows and the loading view has closed, neither the loading view nor
  // the no-network cover is needed again in this run: both are destroyed, their items and
  // images freed. The network pop-up of a failed fetch comes before that and keeps them.
  static platform::Task<> ReleaseStartScreens();
};
