#pragma once
// The binding table of the app's views, and the UI set-up that start-up runs first.
namespace ZarnGame::UI {

// Registers every view class with its path.
void RegisterViewBindings();
// The window's keys for the chat: Ctrl+N a new conversation, Ctrl+F the list's search.
void InstallShortcuts();
// The start-up's view step (defined with the rest of the order in AppRoot.cpp): makes the
// view managers, sets up the UI layers, the view system and its listeners, and the bindings.
void InitUI();

}  // namespace ZarnGame::UI
