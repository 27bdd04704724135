/*
 * Holds the spelling of shared preference keys as inline constants, so the header can be included
 * in many source files with one definition of each string.
 */
#pragma once
// Names of stored preferences that more than one place reads.
#include <string>

struct KEYS {
  static inline const std::string VolumeSound_KEY = "VolumeSound_KEY";
  static inline const std::string VolumeMusic_KEY = "VolumeMusic_KEY";
  static inline const std::string DATA_KEY = "DATA_KEY";
  static inline const std::string SMRZ_KEY = "SMRZ_KEY";
};

namespace ZarnGame {
// GETPriv and the two Client texts also stand as literals in DataManager::KeyTable; change both
// together, or FindKey misses the entry and GETPriv's default drops from 2 to 0.
struct DataKeys {
  static inline const std::string GETPriv = "GETPriv";
  static inline const std::string ClientMoreGameUrlBtnShow = "ClientMoreGameUrlBtnShow";
  static inline const std::string ClientNoticePushContentShow = "ClientNoticePushContentShow";
  static inline const std::string AUDIO_NAME = "Name";
  static inline const std::string AUDIO_Volume = "Volume";
  static inline const std::string TASK_PROGRESS = "TASKPROGRESS";
  static inline const std::string PERMISSION = "ANDROIDPERMISSION";
  static inline const std::string GETAP = "ANDROIDPERMISSIONGETTIME";
  static inline const std::string INTERNAL_NAME = "INTERNALNAME";
  static inline const std::string USER_DEL = "USER_DELETE";
  static inline const std::string YS = "YS";
};
}  // namespace ZarnGame
