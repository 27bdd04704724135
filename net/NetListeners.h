#pragma once
// The server layer listens for news from the app shell: the back key's online-time refresh
// (REFRESH_ONLINE_TIME) sends the refresh call. The start-up calls this once; again is harmless.
namespace ZarnGame {
void InstallNetListeners();
}
