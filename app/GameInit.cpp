/*
 * Defines the start-up record's static members, false or empty at first.
 */
#include "app/GameInit.h"

bool GameInit::getGameConfigTrue = false;
bool GameInit::isLoadingSuccess = false;
std::function<void()> GameInit::callBack;
std::string GameInit::apkPath;
