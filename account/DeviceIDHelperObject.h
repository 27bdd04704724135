#pragma once
// The receiver of the native OAID answer, on the message object the start-up creates.
// It also ends waits that take too long: the OAID wait, and a general condition wait.
#include <functional>
#include <string>

#include "support/Singletons.h"

class DeviceIDHelperObject : public ZarnGame::ComponentSingleton<DeviceIDHelperObject> {
 public:
  std::function<void(const std::string&)> cbFunc;
  float timer = 0;
  bool waiting = false;
  std::function<bool()> condition;
  std::function<void(bool)> runFunc;
  float tiemrWaitFor = 0;

  // The native OAID class's answer (message "onOAIDRecv").
  void onOAIDRecv(const std::string& oaid);
  void setCbFunc(std::function<void(const std::string&)> f) { cbFunc = std::move(f); }
  void waitResult(float timeout) {
    timer = timeout;
    waiting = true;
  }
  void waitFor(std::function<bool()> c, std::function<void(bool)> f, float timeout) {
    condition = std::move(c);
    runFunc = std::move(f);
    tiemrWaitFor = timeout;
  }

 protected:
  void Awake() override;
  void Update() override;
};
