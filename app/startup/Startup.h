#pragma once
// The start-up of a run, after the program has its window, engine and settings: one call,
// so the full start-up sequence takes its place as a whole.
#include "app/startup/AppOptions.h"

namespace ZarnGame {

// Applies the build configuration of the settings (and --log) to the shared state.
void ApplyBuildSettings(const AppOptions& options);
// For now: the UI layers and bindings, the lifecycle registry, then the loading view.
void RunStartUp(const AppOptions& options);

}  // namespace ZarnGame
