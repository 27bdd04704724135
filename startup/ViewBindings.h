#pragma once
// The binding table of the app's views, and the UI set-up that start-up runs first.
namespace ZarnGame::UI {

// Registers every view class with its path.
void RegisterViewBindings();
// Sets up the UI layers, the view system and its listeners, and the bindings; the start-up
// runs it before the lifecycle registry.
void InitUI();

}  // namespace ZarnGame::UI
