#pragma once
// The binding table of the app's views, and the UI set-up that start-up runs first.
namespace ZarnGame::UI {

// Registers every view class with its path.
void RegisterViewBindings();
// Installs what LifeCycleAddConfig::InitUI does: the view system and the bindings.
void InstallInitUI();

}  // namespace ZarnGame::UI
