#pragma once
// Start codes of the native OAID query.
struct OAIDSdkErrorCode {
  static constexpr int INIT_ERROR_BEGIN = 1008610;
  static constexpr int INIT_ERROR_MANUFACTURER_NOSUPPORT = 1008611;
  static constexpr int INIT_ERROR_DEVICE_NOSUPPORT = 1008612;
  static constexpr int INIT_ERROR_LOAD_CONFIGFILE = 1008613;
  static constexpr int INIT_ERROR_RESULT_DELAY = 1008614;  // not an error: the result comes later
  static constexpr int INIT_HELPER_CALL_ERROR = 1008615;
};
