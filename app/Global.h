#pragma once
// Process-wide state shared across the app: copies of the build configuration,
// the records of this run, the day's counters and the back-key overrides.
#include <functional>
#include <string>

#include "app/GameConfig.h"

class Global {
 public:
  // The framework's DES key; a setting ("local_des_key"), read at start-up.
  static std::string KEY;  // written by the start-up; read by the server layer
  static std::string HttpDESKEY;  // written and read by the server layer (the request key)
  static bool IsInitAnimals;  // kept for the record layout; nothing writes or reads it
  static std::string version_Game;  // written by the start-up; read by the start-up and the server layer
  static int tjhcNum;  // kept for the record layout; unused
  // The build configuration's copies: written once by the start-up (LaunchGame); read by
  // the start-up and the server layer (DevolopType, readIDType, Retry, RetryInterval,
  // RequestWeb), the screens (RequestWeb) and the frame-rate display (ShowFPS).
  static int DevolopType;
  static int readIDType;
  static int loadType;
  static int loadLocation;  // unused
  static ZarnGame::GameConfig local_gameConfig;  // written by the start-up; read by the account layer, the UI and the start-up
  static bool FreeLogin;
  static bool ShowFPS;
  static bool IsAuditMode;
  static int Retry;
  static int RetryInterval;
  static bool LoadEncryptionData;
  static bool RequestWeb;
  static constexpr const char* Unknown = "unknown";
  // The audio switches: written by the start-up and the settings; read by the audio manager.
  static bool musicOn;
  static bool soundOn;
  static bool isReady;  // the rewarded video is loaded: written and read by the ad layer
  // Rewarded videos left today: written by sign-in and the server layer (the answers that
  // carry it); read by the chat allowance check.
  static int rewardRedCount;
  static int dailyVideoCount;  // the day's plays: written and read by the ad layer
  // A paid order awaits the server's word: written by the server layer (PayConfirm, the
  // subscription calls); read by the membership screen, which orders nothing meanwhile, and
  // the chat allowance check, which then asks about the order again.
  static bool isA;
  // The back-key actions of the screen on top: written by the screens (firstendAction) and
  // the plan list answer (secondEndAction); run by the game manager's back key.
  static std::function<void()> secondEndAction;
  static std::function<void()> firstendAction;

  static void SetEndPath(std::function<void()> action) { firstendAction = std::move(action); }
  static void SetSencondEndPath(std::function<void()> action) { secondEndAction = std::move(action); }

  // Tests: every field back to its initial value.
  static void Reset();
};
