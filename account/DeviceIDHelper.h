#pragma once
// The device identifier query at start-up: the OAID through the native OAID class (its
// answer arrives later as a message), the MEID and IMEIs from telephony, the Android ID.
// isGetID turns true once the query has reported, well or not.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Singletons.h"

class DeviceIDHelperObject;

// Made by the start-up once the native message receiver object exists.
class DeviceIDHelper : public ZarnGame::NormalSingleton<DeviceIDHelper> {
 public:
  using Callback = std::function<void(const std::optional<std::string>& error, const std::vector<std::string>& ids)>;

  DeviceIDHelperObject* helper = nullptr;
  std::string helperName = "DeviceHelper_Instance_Dont_Delete";
  bool isGetID = false;
  Callback cbFunc;

  void ObtainOaid();
  void getDeviceID(Callback cb);
  int GetSdkLevel();
  void GetIdResult(const std::string& id);
  // The engine's device unique identifier handed over with errors.
  static std::string DeviceUniqueIdentifier();

 private:
  friend class ZarnGame::NormalSingleton<DeviceIDHelper>;
  DeviceIDHelper();
  void realGet(Callback cb);
};
