#pragma once
// A fresh server layer for each test: its own data and resource directories (with the
// project identifiers pointing at a loopback test server and the network pop-up table),
// an engine on a virtual clock whose I/O pump lets replies land before time moves on,
// the real HTTP client behind a recorder, and recorders on every seam.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestServer.h"
#include "net/HttpManager.h"
#include "platform/core/Engine.h"
#include "platform/net/HttpClient.h"
#include "platform/qt/HttpClientQt.h"

namespace zarn_test {

// Passes every request to the real client and notes when it went out (frame time).
class RecordingClient : public platform::net::IHttpClient {
 public:
  struct Sent {
    double at = 0;
    platform::net::HttpRequest request;
  };
  explicit RecordingClient(std::shared_ptr<platform::net::IHttpClient> inner) : inner_(std::move(inner)) {}

  void Send(platform::net::HttpRequest request, platform::net::HttpDone done,
            platform::net::HttpProgress progress = {}) override;
  void Download(platform::net::HttpRequest request, std::string filePath, platform::net::HttpDone done,
                platform::net::HttpProgress progress = {}) override;
  void AbortAll() override { inner_->AbortAll(); }
  size_t InFlight() const override { return inner_->InFlight(); }

  std::vector<Sent> sent;
  std::function<void()> onIdle;

 private:
  platform::net::HttpDone Wrap(platform::net::HttpDone done);
  std::shared_ptr<platform::net::IHttpClient> inner_;
};

class NetFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the sealed project identifiers with these members over the shipped ones.
  void WriteProjectId(const nlohmann::json& overrides);
  void WriteResource(const std::string& relPath, const std::string& text);
  // The sealed form of an envelope for the request's key (from its "key" header).
  static std::string Seal(const ReceivedRequest& request, const std::string& json);
  // An answer whose body is the sealed envelope.
  static Reply Answer(const ReceivedRequest& request, const nlohmann::json& envelope);
  // Serves every request with this envelope.
  void AnswerAll(const nlohmann::json& envelope);

  // Drives frames (1/60 s each) until pred holds or maxSeconds of frame time passed.
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds = 30);
  void RunFor(double seconds);
  double Now() const { return engine->Time(); }

  size_t IdleRoutines() const;
  std::vector<double> SendTimes() const;
  // The decrypted JSON body of a received request (its form field "C").
  static nlohmann::ordered_json BodyOf(const ReceivedRequest& request);

  void SignIn(const std::string& userId, const std::string& tokenId);

  std::filesystem::path dataDir, resourceDir;
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<TestServer> server;
  std::shared_ptr<RecordingClient> client;
  platform::qt::QtHttpClient* qtClient = nullptr;  // behind the recorder
  HttpManager* http = nullptr;

  // What the seams saw, in order.
  std::vector<std::string> tips;
  std::vector<nlohmann::json> popUps;
  std::vector<bool> viewSwitches;  // what the views were switched to
  std::vector<std::string> events;  // "popup", "tip:<text>", "plans", "video-show", ...
  int plansOpened = 0;
  int videoShows = 0;
  int videoLoads = 0;
  struct Membership {
    int dailyNum, userType;
    std::string endDay;
  };
  std::vector<Membership> memberships;
};

}  // namespace zarn_test
