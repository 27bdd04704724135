/*
 * Runs the chat layer against a real HTTP sandbox on this machine while the app's time stays
 * virtual. Requests go through a recording client that can rewrite or delay the answers; the
 * engine pumps that client, and the pump waits in real time for open transfers. The fixture builds
 * folders, settings, managers, engine and client in that order and takes them down again. A test
 * usually starts the sandbox, signs in or fetches the configuration, and then steps the engine
 * until a condition holds. The envelope helpers open and reseal bodies with the key from the
 * request's header.
 */
#include "tests/support/SealedResources.h"
#include "ChatFixture.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <fstream>
#include <limits>
#include <sstream>

#include "account/ClientStoredServerData.h"
#include "signin/LaunchStart.h"
#include "app/GameInit.h"
#include "app/Global.h"
#include "tests/support/BusListen.h"
#include "app/LifeCycle.h"
#include "app/ObservableMgr.h"
#include "startup/Managers.h"
#include "support/Singletons.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ChatServerMsgMgr.h"
#include "chat/CheckChatMgr.h"
#include "chat/SpriteWWWUtil.h"
#include "net/ChanelsData.h"
#include "net/CustomWebRequest.h"
#include "net/HttpManager.h"
#include "net/ProjectID.h"
#include "net/RequestWeb.h"
#include "net/SAccount.h"
#include "net/ServerPara.h"
#include "net/UserData.h"
#include "crypto/AESEncrypt.h"
#include "crypto/CryptoSettings.h"
#include "crypto/DESEncryption.h"
#include "crypto/Envelope.h"
#include "platform/core/Files.h"
#include "platform/core/PrefsStore.h"
#include "platform/net/Reachability.h"
#include "platform/qt/HttpClientQt.h"
#include "server/Sandbox.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/PoolManager.h"
#include "support/Settings.h"
#include "support/TimeUtil.h"

namespace chat_test {

using platform::net::HttpRequest;
using platform::net::HttpResponse;

// The path is relative to the source tree. A file that cannot be opened reads as an empty text, so
// callers have to check what they get.
std::string ReadSourceFile(const std::string& relPath) {
  std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/" + relPath, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

// Turns "%41+b" into "A b". A percent sign with fewer than two characters after it is copied as it
// stands.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      // Leaves the index on the second digit; the loop's own step moves past it.
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Splits at '&' and '=' before decoding, so an encoded separator inside a value does not cut it.
// The first match wins, and an absent field reads the same as an empty one.
std::string FormField(const std::string& body, const std::string& name) {
  std::stringstream ss(body);
  std::string pair;
  while (std::getline(ss, pair, '&')) {
    auto eq = pair.find('=');
    if (eq != std::string::npos && PercentDecode(pair.substr(0, eq)) == name) return PercentDecode(pair.substr(eq + 1));
  }
  return {};
}

// The length test comes first because the unsigned subtraction would wrap for a text shorter than
// the tail.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// ---- TestClient

void TestClient::Send(HttpRequest request, platform::net::HttpDone done, platform::net::HttpProgress progress) {
  // Recorded before the transfer begins, with the virtual time, so a request that later fails is
  // counted too.
  sent.push_back({platform::Engine::Inst().Time(), request});
  inner_->Send(
      request,
      [this, request, done = std::move(done)](HttpResponse r) {
        // Rewriting comes before holding, so a delayed answer is already the edited one when it is
        // delivered.
        if (rewrite) rewrite(request, r);
        // The hook names a moment on the engine's clock until which the answer waits; no value
        // means deliver now.
        std::optional<double> until = hold ? hold(request) : std::nullopt;
        if (until)
          held_.push_back({*until, std::move(r), done});
        else
          done(std::move(r));
        // Tells a waiting Pump that the last open transfer is through. Outside that wait the
        // callback is empty.
        if (inner_->InFlight() == 0 && onIdle_) onIdle_();
      },
      std::move(progress));
}

void TestClient::Download(HttpRequest request, std::string filePath, platform::net::HttpDone done,
                          platform::net::HttpProgress progress) {
  // Downloads are recorded like other requests but are neither rewritten nor held.
  sent.push_back({platform::Engine::Inst().Time(), request});
  inner_->Download(
      std::move(request), std::move(filePath),
      [this, done = std::move(done)](HttpResponse r) {
        done(std::move(r));
        if (inner_->InFlight() == 0 && onIdle_) onIdle_();
      },
      std::move(progress));
}

void TestClient::AbortAll() {
  inner_->AbortAll();
  // Held answers are dropped without calling their callbacks.
  held_.clear();
}

// Virtual time would run far ahead of real sockets, so each pump blocks until open transfers are
// answered. To the app a transfer then takes no time, and only a hold makes an answer late.
void TestClient::Pump(double now) {
  QCoreApplication::processEvents();
  if (inner_->InFlight() > 0) {
    // Bounded, in case a server hangs.
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Ten seconds of real time, not of the engine's clock.
    guard.start(10000);
    onIdle_ = [&loop] { loop.quit(); };
    // Entered with nothing in flight, the loop would have no idle call to end it and would sit
    // until the guard fires.
    if (inner_->InFlight() > 0) loop.exec();
    // The callback refers to the local loop, so it must be gone before the loop is.
    onIdle_ = nullptr;
  }
  // Due answers are moved out before any callback runs, because a callback may send again and
  // change the held list during the walk. Their order is kept.
  std::vector<Held> due;
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->until <= now) {
      due.push_back(std::move(*it));
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& h : due) h.done(std::move(h.response));
}

void TestClient::ReleaseHeld() {
  // Takes the whole list first for the same reason as in Pump; answers held anew by these
  // callbacks stay for a later release.
  auto all = std::move(held_);
  held_.clear();
  for (auto& h : all) h.done(std::move(h.response));
}

// Matches any part of the address and returns copies in the order of sending.
std::vector<HttpRequest> TestClient::SentTo(const std::string& part) const {
  std::vector<HttpRequest> out;
  for (const auto& s : sent)
    if (s.request.url.find(part) != std::string::npos) out.push_back(s.request);
  return out;
}

// ---- ChatFixture

ChatFixture::ChatFixture() = default;
ChatFixture::~ChatFixture() = default;

void ChatFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string tag = std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
  const auto tmp = std::filesystem::temp_directory_path();
  dataDir = tmp / ("zarn-chat-data-" + tag);
  resourceDir = tmp / ("zarn-chat-res-" + tag);
  sandboxDir = tmp / ("zarn-chat-sandbox-" + tag);
  for (const auto& d : {dataDir, resourceDir, sandboxDir}) {
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
  }
  platform::SetPersistentDataPath(dataDir.string());
  platform::SetStatePath((sandboxDir / "state").string());
  platform::SetResourceRoot(resourceDir.string());
  ASSERT_TRUE(ZarnGame::Settings::Load(std::string(ZARN_SOURCE_DIR) + "/resources/settings/defaults.json"));
  std::string error;
  ASSERT_TRUE(ZarnGame::Encryption::ApplyCryptoSettings(ZarnGame::Settings::All(), &error)) << error;
  ZarnGame::Log::SetConsole(false);
  ZarnGame::Log::IsActive(false);

  // The listeners below need the bus that this makes. The fixture's own come before the chat
  // layer's.
  MakeManagers();
  using ZarnTest::Listen;
  Listen<ZarnGame::TipRequested>([this](const ZarnGame::TipRequested& tip) { tips.push_back(tip.text); });
  Listen<ZarnGame::PopUpRequested>([this](const ZarnGame::PopUpRequested& popUp) { popUps.push_back(popUp.record); });
  Listen<ZarnGame::ViewRequested>([this](const ZarnGame::ViewRequested& view) { views.push_back(view.path); });
  Listen<ZarnGame::PlansArrived>([this](const ZarnGame::PlansArrived&) { ++plansOpened; });
  ZarnGame::InstallChatListeners();
  // Fixes the network state, so the result does not depend on the machine's connection.
  platform::net::SetReachabilityOverride(platform::net::NetworkReachability::ReachableViaLocalAreaNetwork);

  Global::RequestWeb = true;
  engine = std::make_unique<platform::Engine>(clock);
  client = std::make_shared<TestClient>(std::make_shared<platform::qt::QtHttpClient>(5.0));
  // The same client is also given to the HTTP manager below, so requests by either way end up in
  // one record.
  platform::net::SetHttp(client);
  engine->SetIoPump([this] { client->Pump(engine->Time()); });
  ObservableMgr::Init(engine->CreateGameObject("ObservableMgr"));
  ZarnGame::PoolManager::Inst();
  http = HttpManager::Inst();
  http->SetWebRequestIntface(std::make_shared<CustomWebRequest>());
  http->SetHttpClient(client);
}

void ChatFixture::MakeManagers() {
  ZarnGame::Managers::MakeApp();
  ZarnGame::Managers::MakeLoader();
  ZarnGame::Managers::MakeViews();
  ZarnGame::Managers::MakeNet();
  ZarnGame::Managers::MakeChat();
}

void ChatFixture::TearDown() {
  // The client is missing if SetUp stopped at a failed check. Aborting first keeps late answers
  // from reaching objects that are about to go.
  if (client) client->AbortAll();
  // The engine's pump uses the client, so the engine goes before it.
  engine.reset();
  server.reset();
  platform::net::SetHttp(nullptr);
  client.reset();
  platform::net::SetReachabilityOverride(std::nullopt);
  ZarnGame::TimeUtil::SetClock(nullptr);
  // Closed before its folder is deleted below.
  platform::PrefsStore::Default().Close();
  ZarnGame::ResetProcessState();
  ZarnGame::Log::IsActive(false);
  for (const auto& d : {dataDir, resourceDir, sandboxDir}) std::filesystem::remove_all(d);
}

void ChatFixture::WriteResource(const std::string& relPath, const std::string& text) {
  const auto path = resourceDir / relPath;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Starts from the project's own id data and lays the overrides over it; a null in them removes the
// key. Both files are written before the resets, so whatever loads again afterwards finds the new
// ones.
void ChatFixture::WriteProjectId(const nlohmann::json& overrides) {
  nlohmann::json id = nlohmann::json::parse(ReadSourceFile("tools/data/SettingIDCfg.json"));
  id.merge_patch(overrides);
  const std::string sealed = testsupport::SealProjectId(id);
  ASSERT_FALSE(sealed.empty());
  WriteResource("Data/ID/SettingIDCfg.txt", sealed);
  WriteResource("Simulation_Pop.txt", testsupport::SealTable(ReadSourceFile("tools/data/Simulation_Pop.json")));
  ZarnGame::ProjectIDUtil::Reset();
  SAccount::Reset();
  ZarnGame::Data::ChanelsData::Reset();
}

// The patch goes over the default configuration, and null leaves that as it is. A failed check in
// here ends only this helper, not the calling test.
void ChatFixture::StartSandbox(const nlohmann::json& configPatch) {
  sandbox::SandboxConfig config;
  if (!configPatch.is_null()) config.Merge(configPatch);
  auto core = std::make_unique<sandbox::SandboxCore>(std::move(config), (sandboxDir / "sandbox.sqlite3").string(),
                                                     sandbox::SandboxClock(), nullptr);
  server = std::make_unique<sandbox::SandboxServer>(std::move(core));
  std::string error;
  // Port 0 lets the system pick a free one, so the address is known only after this call and the
  // ids are written after it.
  ASSERT_TRUE(server->Listen("127.0.0.1", 0, &error)) << error;
  // Debug and release address both lead to the sandbox, whichever the app picks.
  WriteProjectId({{"m_debugUri", server->Url()}, {"m_ReleaseUri", server->Url()}});
  // Sends the moderation check to the sandbox as well. The server's address ends in a slash, so
  // the path follows directly.
  ZarnGame::Settings::MergeForTests({{"moderation", {{"url", server->Url() + "audit/v2/syncText?"}}}});
}

std::string ChatFixture::BaseUrl() const { return server ? server->Url() : std::string(); }

// Needs a started sandbox. Goes through the real launch component and waits until user data is
// there; the extra 0.1 seconds let follow-up work run.
void ChatFixture::SignIn() {
  GameInit::SetLoadingSuccess(true);
  auto* launch = engine->CreateGameObject("LaunchStart")->AddComponent<LaunchStart>();
  launch->Init();
  ASSERT_TRUE(RunUntil([] { return GlobalRecords::userData.sUserData != nullptr; }));
  RunFor(0.1);
}

void ChatFixture::FetchConfig() {
  bool done = false;
  RequestWeb::RequestGameConfig([&done](ZarnGame::HttpCallBackArgs* args) {
    // An answer without a readable sheet leaves the configuration as it was but still ends the
    // wait, so a caller that needs entries has to check for them.
    if (auto sheet = args ? args->Json2T<GameConfigSheet>() : nullptr) GlobalRecords::gameConfig = *sheet;
    done = true;
  });
  ASSERT_TRUE(RunUntil([&] { return done; }));
}

bool ChatFixture::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
  return engine->RunUntil(pred, maxSeconds);
}

void ChatFixture::RunFor(double seconds) { engine->RunFor(seconds); }

// Opens what the app sent: form field C holds the sealed text and the "key" header the scrambled
// key. A missing field or header, or a body that does not open or parse, gives a null value.
nlohmann::ordered_json ChatFixture::BodyOf(const HttpRequest& request) {
  const std::string form = FormField(request.body, "C");
  const std::string* header = request.Header("key");
  if (form.empty() || !header) return nullptr;
  try {
    const std::string key = ZarnGame::Encryption::Envelope::UnscrambleKey(*header);
    auto parsed = ZarnGame::JsonText::Parse(ZarnGame::Encryption::Envelope::OpenBody(form, key));
    return parsed ? *parsed : nlohmann::ordered_json();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Narrows the envelope edit to its "data" member; an envelope without one passes with its content
// unchanged.
TestClient::Rewrite ChatFixture::EditData(const std::string& path, std::function<void(nlohmann::ordered_json&)> edit) {
  return EditEnvelope(path, [edit](nlohmann::ordered_json& envelope) {
    if (envelope.contains("data")) edit(envelope["data"]);
  });
}

TestClient::Rewrite ChatFixture::EditEnvelope(const std::string& path,
                                              std::function<void(nlohmann::ordered_json&)> edit) {
  // Acts on a successful answer whose address ends in the path; others pass untouched. The answer
  // is opened and resealed with the key from its own request, because the app will open it with
  // that key. An answer that does not parse stays as it came.
  return [path, edit](const HttpRequest& request, HttpResponse& response) {
    if (!EndsWith(request.url, path) || !response.Ok()) return;
    const std::string* header = request.Header("key");
    if (!header) return;
    const std::string key = ZarnGame::Encryption::Envelope::UnscrambleKey(*header);
    auto envelope = ZarnGame::JsonText::Parse(ZarnGame::Encryption::Envelope::OpenBody(response.body, key));
    if (!envelope) return;
    edit(*envelope);
    response.body = ZarnGame::Encryption::Envelope::SealBody(envelope->dump(), key);
  };
}

void ChatFixture::FailTransfer(HttpResponse& response) {
  // Starting from a fresh response leaves no status, header or body of the real answer behind.
  response = HttpResponse();
  response.networkError = true;
  response.error = "Connection refused";
}

}  // namespace chat_test
