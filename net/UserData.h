#pragma once
// The signed-in user as the app holds it, and the server records of this run.
#include <memory>

#include "net/ServerSheets.h"

namespace ZarnGame {

class CData {
 public:
  virtual ~CData() = default;
};

// Kept for the client side; nothing is stored in it.
class CUserData : public CData {};

class UserData : public CData {
 public:
  int level = 1;
  // The last sign-in answer; nullptr until the first sign-in.
  std::shared_ptr<UserInfoSheet> sUserData;
  CUserData cUserData;
};

}  // namespace ZarnGame

// The server records of the run, beside Global (which cannot see these types): the
// configuration of this start, the signed-in user and the last plan list.
// The server records of this run. gameConfig: written by the start-up's configuration
// answer; read by the chat engine, the screens and the start-up. userData: written by
// sign-in and the server layer's re-login and membership answers; read by the chat engine,
// the screens and the server layer. subscribeConfig: written by the plan list answer; read
// by the membership screen.
class GlobalRecords {
 public:
  static inline GameConfigSheet gameConfig;
  static inline ZarnGame::UserData userData;
  static inline SubscribeConfig subscribeConfig;

  // Tests: empty records again.
  static void Reset() {
    gameConfig = {};
    userData = {};
    subscribeConfig = {};
  }
};
