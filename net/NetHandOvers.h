#pragma once
// What the server layer offers the app shell through its seams: the HTTP manager for the
// lifecycle registry and the online-time refresh call. The start-up calls this once,
// before the registry runs.
namespace ZarnGame {
void InstallNetHandOvers();
}
