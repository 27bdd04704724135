#pragma once
// The start-up of a run: the one place that makes the app's long-lived managers and installs
// its listeners, in start-up order (the list is at the top of AppRoot.cpp).
#include "startup/AppOptions.h"

namespace ZarnGame {

// Applies the build configuration of the settings (and --log) to the shared state.
void ApplyBuildSettings(const AppOptions& options);
// At launch, once the program has its window, engine and settings: the settings into the
// ciphers and identifiers, the native stand-in, the bus and store, the listeners, then the
// entry object whose first frame goes on with the rest.
void RunStartUp(const AppOptions& options);
// The app server of this run (and, unless the settings file names others, the moderation
// and WeChat hosts on it).
void UseServer(const std::string& url);

}  // namespace ZarnGame
