#include "app/GameInit.h"

#include "support/Singletons.h"

bool GameInit::getGameConfigTrue = false;
bool GameInit::isLoadingSuccess = false;
std::function<bool()> GameInit::callBack;
std::string GameInit::apkPath;

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { GameInit::Reset(); });
}  // namespace
