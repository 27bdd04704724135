#pragma once
// The start-up of a run, after the program has its window, engine and settings: one call,
// so the full start-up sequence takes its place as a whole.
#include "startup/AppOptions.h"

namespace ZarnGame {

// Applies the build configuration of the settings (and --log) to the shared state.
void ApplyBuildSettings(const AppOptions& options);
// Settings into the ciphers and identifiers, the native stand-in, then the entry object
// whose start-up sequence runs from the first frame.
void RunStartUp(const AppOptions& options);

}  // namespace ZarnGame
