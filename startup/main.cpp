// zarn-assistant: the app. Parses the options, makes the window and the engine, runs the
// start-up, and steps the engine by real time until the app quits.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "startup/AppOptions.h"
#include "startup/AppRoot.h"
#include "startup/HistoryCommand.h"
#include "startup/LocalServer.h"
#include "crypto/CryptoSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Driver.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/Window.h"
#include "support/Settings.h"

int main(int argc, char** argv) {
  using ZarnGame::AppOptions;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The stored conversations from the command line: no window, no server.
  if (ZarnGame::HistoryCommand::Wanted(args)) return ZarnGame::HistoryCommand::Run(args, std::cout, std::cerr);
  AppOptions& options = AppOptions::Current();
  std::string error;
  if (!AppOptions::Parse(args, options, &error)) {
    std::fprintf(stderr, "zarn-assistant: %s\n\n%s", error.c_str(), AppOptions::Usage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(AppOptions::Usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(AppOptions::VersionText().c_str(), stdout);
    return 0;
  }

  // A script that cannot run is refused before anything starts.
  std::vector<platform::ui::DriverStep> steps;
  if (!options.drive.empty() && !platform::ui::Driver::Load(options.drive, steps, &error)) {
    std::fprintf(stderr, "zarn-assistant: drive script: %s\n", error.c_str());
    return 2;
  }

  platform::ui::Application app(argc, argv, {.headless = options.headless});
  app.QuitOnTerminationSignals();
  if (!options.dataDir.empty()) platform::SetPersistentDataPath(options.dataDir);
  if (!ZarnGame::Settings::LoadDefaults(options.settings, &error)) {
    std::fprintf(stderr, "zarn-assistant: settings: %s\n", error.c_str());
    return 2;
  }
  // A value the ciphers cannot use would leave the app waiting on its first request.
  if (!ZarnGame::Encryption::ApplyCryptoSettings(ZarnGame::Settings::All(), &error)) {
    std::fprintf(stderr, "zarn-assistant: %s\n", error.c_str());
    return 2;
  }
  // A private deployment's CA: a file that holds none stops the start, as the server could
  // not be reached anyway.
  const std::string caFile = !options.caFile.empty() ? options.caFile : ZarnGame::Settings::Text("/ca_file");
  if (!caFile.empty() && !platform::net::TrustCertificates(caFile, &error)) {
    std::fprintf(stderr, "zarn-assistant: %s\n", error.c_str());
    return 2;
  }
  // One app per data folder, before anything there is opened: two would share one store.
  using Claim = platform::ui::SingleInstance::Claim;
  std::string claimed;
  switch (platform::ui::SingleInstance::ClaimFolder(platform::PersistentDataPath(), &claimed)) {
    case Claim::First: break;
    case Claim::RaisedOther: std::fputs(claimed.c_str(), stdout); return 0;
    case Claim::Busy: std::fputs(claimed.c_str(), stderr); return 3;
  }
  ZarnGame::ApplyBuildSettings(options);
  // No server named: the app starts its own. A failed start is told on the first screen,
  // which offers to try again.
  options.server = ZarnGame::LocalServer::NamedServer(options);
  if (options.server.empty()) {
    std::string why;
    options.server = ZarnGame::LocalServer::Start(options, &why);
    if (options.server.empty()) std::fprintf(stderr, "zarn-assistant: %s\n", why.c_str());
  }

  platform::Engine engine;
  engine.SetQuitHandler([&app] { app.Quit(0); });
  platform::ui::Window::Main().Show();

  ZarnGame::RunStartUp(options);

  if (!options.drive.empty())
    platform::ui::Driver::Start(std::move(steps), std::cout, [&app](int code) { app.Quit(code); });
  const int code = app.Run(engine);
  ZarnGame::LocalServer::Stop();
  return code;
}
