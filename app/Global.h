#pragma once
// Process-wide state shared by the Parts of the app: copies of the build configuration,
// the records of this run, the day's counters and the back-key overrides.
#include <functional>
#include <string>

#include "app/GameConfig.h"

class Global {
 public:
  // The framework's DES key; a setting ("local_des_key"), read at start-up.
  static std::string KEY;
  static std::string HttpDESKEY;
  static bool IsInitAnimals;
  static std::string version_Game;
  static int tjhcNum;
  static int DevolopType;
  static int readIDType;
  static int loadType;
  static int loadLocation;
  static ZarnGame::GameConfig local_gameConfig;
  static bool FreeLogin;
  static bool ShowFPS;
  static bool IsAuditMode;
  static int Retry;
  static int RetryInterval;
  static bool LoadEncryptionData;
  static bool RequestWeb;
  static constexpr const char* Unknown = "unknown";
  static bool musicOn;
  static bool soundOn;
  static bool isReady;
  static int rewardRedCount;
  static int dailyVideoCount;
  static bool isA;
  static std::function<void()> secondEndAction;
  static std::function<void()> firstendAction;

  static void SetEndPath(std::function<void()> action) { firstendAction = std::move(action); }
  static void SetSencondEndPath(std::function<void()> action) { secondEndAction = std::move(action); }

  // Tests: every field back to its initial value.
  static void Reset();
};
