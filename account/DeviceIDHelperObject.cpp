/*
 * Turns the native OAID message into one callback and guards it with a timer. waitResult opens the
 * wait; the answer or the timeout in Update, whichever is first, closes it. Update also drives the
 * separate waitFor condition.
 */
#include "account/DeviceIDHelperObject.h"

#include "account/EquipmentParametersData.h"
#include "platform/core/Engine.h"

using ZarnGame::Data::EquipmentParametersData;

void DeviceIDHelperObject::Awake() {
  OnMessage("onOAIDRecv", [this](const std::string& oaid) { onOAIDRecv(oaid); });
}

void DeviceIDHelperObject::onOAIDRecv(const std::string& oaid) {
  if (!cbFunc || !waiting) return;
  if (oaid.size() >= 2) EquipmentParametersData::SetOaid(oaid);
  auto f = cbFunc;
  // The wait is closed before the callback runs, so the callback can open a new one without it
  // being cleared afterwards.
  waiting = false;
  timer = 0;
  f(oaid);
}

void DeviceIDHelperObject::Update() {
  float dt = static_cast<float>(platform::Engine::Inst().DeltaTime());
  if (timer > 0) {
    timer -= dt;
    if (timer <= 0) {
      waiting = false;
      timer = 0;
      if (cbFunc) cbFunc("");
    }
  }
  if (condition) {
    if (condition()) {
      // The function is taken out and both fields cleared first, so it may call waitFor again.
      auto f = runFunc;
      condition = nullptr;
      runFunc = nullptr;
      if (f) f(true);
    } else if (tiemrWaitFor > 0) {
      tiemrWaitFor -= dt;
      if (tiemrWaitFor <= 0) {
        auto f = runFunc;
        condition = nullptr;
        runFunc = nullptr;
        tiemrWaitFor = 0;
        if (f) f(false);
      }
    }
  }
}
