#pragma once
// Fixed resource paths (relative to the resource root) and resource names.
#include <string>

namespace ZarnGame {

struct Paths {
  // Template of the view canvas with its layer nodes.
  static inline const std::string UICanvas = "UI/UICanvas";
  // Template of the floating tip.
  static inline const std::string TIPPath = "UI/TIP_UI/TipItem";
  // Folder of the audio clips.
  static inline const std::string AUDIO_FOLDER = "Audio";
  // Name of the simulated pop-up data table.
  static inline const std::string Simulation_Pop = "Simulation_Pop";
};

}  // namespace ZarnGame
