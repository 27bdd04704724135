/*
 * Turns settings and options into shared state, then brings up the UI, the lifecycle registry and
 * the first view.
 */
#include "app/startup/Startup.h"

#include "app/GameConfig.h"
#include "app/Global.h"
#include "app/LifeCycle.h"
#include "app/startup/ViewBindings.h"
#include "support/Log.h"
#include "support/Settings.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame {

void ApplyBuildSettings(const AppOptions& options) {
  const nlohmann::json& all = Settings::All();
  if (all.is_object() && all.contains("game_config")) Global::local_gameConfig = GameConfig::FromJson(all["game_config"]);
  // Comes after the settings are read, because FromJson replaces the whole configuration and would
  // undo it.
  if (options.log) Global::local_gameConfig.ShowLog = true;
  const GameConfig& c = Global::local_gameConfig;
  Log::IsActive(c.ShowLog, static_cast<int>(c.LogType));
  Global::ShowFPS = c.ShowFPS && c.developType != DevelopType::Release;
}

void RunStartUp(const AppOptions& /*options*/) {
  // Installs the function InitUI runs, so it must precede it; ShowView comes last because its path
  // needs the binding.
  UI::InstallInitUI();
  LifeCycleAddConfig::InitUI();
  LifeCycleManager::Inst()->Init();
  UIManager::Inst()->ShowView(UI::LoadingViewExtend::PATH);
}

}  // namespace ZarnGame
