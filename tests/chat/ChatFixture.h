#pragma once
// A fresh chat engine for each test: its own data and resource directories, an engine on
// a virtual clock whose I/O pump lets loopback replies land before time moves on, and
// recorders on every seam. Tests that talk to a server start the reference sandbox in
// this process (StartSandbox); the real HTTP client sits behind TestClient, which
// records requests and can change, fail or hold back chosen replies.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"

namespace sandbox {
class SandboxServer;
}
namespace platform::qt {
class QtHttpClient;
}
class HttpManager;

namespace chat_test {

class TestClient : public platform::net::IHttpClient {
 public:
  // The start-up's creation steps for the layers these tests link (SetUp runs them).
  static void MakeManagers();
  struct Sent {
    double at = 0;
    platform::net::HttpRequest request;
  };
  // Changes a reply before it is handed over (request, reply).
  using Rewrite = std::function<void(const platform::net::HttpRequest&, platform::net::HttpResponse&)>;
  // Frame time until which a reply is held back; nothing: delivered at once. +infinity
  // holds it until ReleaseHeld().
  using Hold = std::function<std::optional<double>(const platform::net::HttpRequest&)>;

  explicit TestClient(std::shared_ptr<platform::net::IHttpClient> inner) : inner_(std::move(inner)) {}

  void Send(platform::net::HttpRequest request, platform::net::HttpDone done,
            platform::net::HttpProgress progress = {}) override;
  void Download(platform::net::HttpRequest request, std::string filePath, platform::net::HttpDone done,
                platform::net::HttpProgress progress = {}) override;
  void AbortAll() override;
  size_t InFlight() const override { return inner_->InFlight(); }

  // Runs in the engine's I/O pump: lets every transfer land, then hands over what is due.
  void Pump(double now);
  void ReleaseHeld();
  size_t HeldCount() const { return held_.size(); }

  // Requests whose URL contains the text, in order.
  std::vector<platform::net::HttpRequest> SentTo(const std::string& part) const;
  size_t CountTo(const std::string& part) const { return SentTo(part).size(); }

  std::vector<Sent> sent;
  Rewrite rewrite;
  Hold hold;

 private:
  struct Held {
    double until;
    platform::net::HttpResponse response;
    platform::net::HttpDone done;
  };
  std::shared_ptr<platform::net::IHttpClient> inner_;
  std::vector<Held> held_;
  std::function<void()> onIdle_;
};

class ChatFixture : public ::testing::Test {
 public:
  // The start-up's creation steps for the layers these tests link (SetUp runs them).
  static void MakeManagers();

 protected:
  ChatFixture();
  ~ChatFixture() override;
  void SetUp() override;
  void TearDown() override;

  // The reference server on a free loopback port, with this patch over its configuration;
  // the project identifiers and the moderation address point at it.
  void StartSandbox(const nlohmann::json& configPatch = {});
  std::string BaseUrl() const;
  // Registers with the sandbox through the sign-in component and waits for the answer.
  void SignIn();
  // Fetches the sandbox's configuration into the run's record.
  void FetchConfig();

  bool RunUntil(const std::function<bool()>& pred, double maxSeconds = 30);
  void RunFor(double seconds);
  double Now() const { return engine->Time(); }

  // The decrypted JSON body of an app-server request (its form field "C").
  static nlohmann::ordered_json BodyOf(const platform::net::HttpRequest& request);
  // A rewrite of the app-server replies to paths ending in `path` ("v1/REQ"): edit gets
  // the envelope's data object.
  static TestClient::Rewrite EditData(const std::string& path, std::function<void(nlohmann::ordered_json&)> edit);
  // The same for the whole envelope (code, msg, data).
  static TestClient::Rewrite EditEnvelope(const std::string& path, std::function<void(nlohmann::ordered_json&)> edit);
  // A network failure instead of the reply.
  static void FailTransfer(platform::net::HttpResponse& response);

  std::filesystem::path dataDir, resourceDir;
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<sandbox::SandboxServer> server;
  std::shared_ptr<TestClient> client;
  HttpManager* http = nullptr;

  // What the seams saw, in order.
  std::vector<std::string> tips;
  std::vector<nlohmann::json> popUps;
  std::vector<std::string> views;
  int plansOpened = 0;

 private:
  void WriteResource(const std::string& relPath, const std::string& text);
  void WriteProjectId(const nlohmann::json& overrides);
  std::filesystem::path sandboxDir;
};

// Reads a file of the source tree.
std::string ReadSourceFile(const std::string& relPath);

}  // namespace chat_test
