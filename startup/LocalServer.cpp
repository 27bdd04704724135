#include "startup/LocalServer.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/ConnectionChoice.h"
#include "platform/core/ChildServer.h"
#include "platform/core/Files.h"
#include "support/Log.h"
#include "support/Settings.h"

namespace ZarnGame {
namespace {

constexpr const char* kProgram = "zarn-server";
constexpr const char* kKeyVariable = "ZARN_UPSTREAM_API_KEY";

struct State {
  bool wanted = false;
  AppOptions options;
  std::string trouble;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

std::string LocalServer::Folder() { return platform::PersistentDataPath() + "/server"; }

std::string LocalServer::NamedServer(const AppOptions& options) {
  if (!options.server.empty()) return options.server;
  for (const char* pointer : {"/project_id/m_ReleaseUri", "/project_id/m_debugUri"})
    if (Settings::OverrideNames(pointer)) {
      const std::string url = Settings::Text(pointer);
      if (!url.empty()) return url;
    }
  return ConnectionChoice::Load().server;
}

std::string LocalServer::Start(const AppOptions& options, std::string* error) {
  S().wanted = true;
  S().options = options;
  return Restart(error);
}

std::string LocalServer::Restart(std::string* error) {
  // The screen gets the reason alone; the log and *error also where to look.
  auto fail = [&](const std::string& why, const std::string& where = {}) {
    S().trouble = why;
    const std::string full = "本机服务器未能启动：" + why + where;
    Log::W("local server: " + full);
    if (error) *error = full;
    return std::string();
  };
  platform::ChildServer::Stop();
  const std::string program = platform::ChildServer::FindProgram(kProgram);
  if (program.empty())
    return fail(std::string("找不到本机服务器程序 ") + kProgram + "（应在应用旁边或 PATH 中）");
  const std::string folder = Folder();
  if (!platform::Files::CreateDirectories(folder)) return fail("无法创建本机服务器的数据目录 " + folder);

  // The model of this run: the options' for this run only, else the settings screen's.
  const ConnectionChoice choice = ConnectionChoice::Load();
  const AppOptions& options = S().options;
  std::string base = choice.upstreamUrl, model = choice.model, key = choice.apiKey;
  if (!options.upstream.empty()) {
    // A stored key goes only to the address it was stored for.
    if (options.upstream != base) key.clear();
    if (const char* env = std::getenv("ZARN_API_KEY"); key.empty() && env) key = env;
    base = options.upstream;
    model = options.model;
  }
  nlohmann::json config = {{"answer", {{"demo_notice", base.empty()}}}};
  if (!base.empty())
    config["upstream"] = {{"url", ConnectionChoice::CompletionsUrl(base)}, {"model", model}, {"api_key_env", kKeyVariable}};
  // The key travels in the environment, which only its owner can read, never on the command line.
  const std::string configPath = folder + "/config.json";
  std::string writeError;
  if (!platform::Files::WriteText(configPath, config.dump(2) + "\n", &writeError))
    return fail("无法写入本机服务器的配置：" + writeError);

  platform::ChildServer::Launch launch;
  launch.program = program;
  launch.arguments = {"--listen", "127.0.0.1:0", "--db", folder + "/server.sqlite3", "--config", configPath};
  if (!key.empty()) launch.environment.push_back(std::string(kKeyVariable) + "=" + key);
  launch.logPath = folder + "/server.log";
  std::string why;
  const std::string url = platform::ChildServer::Start(launch, &why);
  if (url.empty()) return fail(why, "（详见 " + launch.logPath + "）");
  // Where it listens, for tools and for a look by hand.
  platform::Files::WriteText(folder + "/address", url + "\n");
  S().trouble.clear();
  Log::I("local server " + program + " at " + url + (base.empty() ? ", offline answers" : ", model " + model));
  return url;
}

void LocalServer::Stop() {
  platform::ChildServer::Stop();
  if (S().wanted) platform::Files::Remove(Folder() + "/address");
}

std::string LocalServer::Trouble() {
  if (!S().wanted) return {};
  if (S().trouble.empty() && !platform::ChildServer::Running()) return "它已停止运行";
  return S().trouble;
}

}  // namespace ZarnGame
