#include "tests/support/SealedResources.h"
#include "NetFixture.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "tests/support/BusListen.h"
#include "app/LifeCycle.h"
#include "app/ObservableMgr.h"
#include "startup/Managers.h"
#include "support/Singletons.h"
#include "net/ChanelsData.h"
#include "net/CustomWebRequest.h"
#include "net/HttpRoutine.h"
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
#include "platform/net/Reachability.h"
#include "platform/qt/HttpClientQt.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/PoolManager.h"
#include "support/Settings.h"

namespace zarn_test {
namespace {

// Reads from the source tree. A file that cannot be opened gives an empty string, not an error.
std::string ReadRepoFile(const std::string& rel) {
  std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Lets every reply in flight land before the frame goes on, so that the virtual clock
// does not run while real I/O is under way. Bounded, in case a test server hangs.
void PumpIo(RecordingClient& client) {
  // Events already queued are handled first, which may finish the requests or start new ones; the
  // count is taken after that.
  QCoreApplication::processEvents();
  if (client.InFlight() == 0) return;
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  // Ten seconds of real time, since the virtual clock stands still in here.
  guard.start(10000);
  client.onIdle = [&loop] { loop.quit(); };
  loop.exec();
  // The callback refers to the local event loop, so it must be cleared before this function
  // returns.
  client.onIdle = nullptr;
}

}  // namespace

// Runs the caller's callback before testing for idleness, so a follow-up request sent from inside
// it keeps the pump waiting. For the last reply to count as idle, the inner client must have
// dropped that request from its count before calling back. The wrapper holds a bare this, so the
// recorder must outlive its requests.
platform::net::HttpDone RecordingClient::Wrap(platform::net::HttpDone done) {
  return [this, done = std::move(done)](platform::net::HttpResponse r) {
    done(std::move(r));
    if (InFlight() == 0 && onIdle) onIdle();
  };
}

void RecordingClient::Send(platform::net::HttpRequest request, platform::net::HttpDone done,
                           platform::net::HttpProgress progress) {
  // The copy is recorded before the request is moved on to the real client.
  sent.push_back({platform::Engine::Inst().Time(), request});
  inner_->Send(std::move(request), Wrap(std::move(done)), std::move(progress));
}

void RecordingClient::Download(platform::net::HttpRequest request, std::string filePath, platform::net::HttpDone done,
                               platform::net::HttpProgress progress) {
  sent.push_back({platform::Engine::Inst().Time(), request});
  inner_->Download(std::move(request), std::move(filePath), Wrap(std::move(done)), std::move(progress));
}

void NetFixture::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string tag = std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
  dataDir = std::filesystem::temp_directory_path() / ("zarn-net-data-" + tag);
  resourceDir = std::filesystem::temp_directory_path() / ("zarn-net-res-" + tag);
  std::filesystem::remove_all(dataDir);
  std::filesystem::remove_all(resourceDir);
  std::filesystem::create_directories(resourceDir);
  platform::SetPersistentDataPath(dataDir.string());
  platform::SetResourceRoot(resourceDir.string());
  ASSERT_TRUE(ZarnGame::Settings::Load(std::string(ZARN_SOURCE_DIR) + "/resources/settings/defaults.json"));
  std::string error;
  ASSERT_TRUE(ZarnGame::Encryption::ApplyCryptoSettings(ZarnGame::Settings::All(), &error)) << error;
  ZarnGame::Log::SetConsole(false);
  ZarnGame::Log::IsActive(false);

  // The start-up's creation steps for the layers these tests link.
  ZarnGame::Managers::MakeApp();
  ZarnGame::Managers::MakeLoader();
  ZarnGame::Managers::MakeViews();
  ZarnGame::Managers::MakeNet();
  using ZarnTest::Listen;
  Listen<ZarnGame::TipRequested>([this](const ZarnGame::TipRequested& tip) {
    tips.push_back(tip.text);
    events.push_back("tip:" + tip.text);
  });
  Listen<ZarnGame::PopUpRequested>([this](const ZarnGame::PopUpRequested& popUp) {
    popUps.push_back(popUp.record);
    events.push_back("popup");
  });
  Listen<ZarnGame::ViewsSwitched>([this](const ZarnGame::ViewsSwitched& change) { viewSwitches.push_back(change.on); });
  Listen<ZarnGame::PlansArrived>([this](const ZarnGame::PlansArrived&) {
    ++plansOpened;
    events.push_back("plans");
  });
  Listen<ZarnGame::RewardVideoRegistered>([this](const ZarnGame::RewardVideoRegistered&) {
    ++videoShows;
    events.push_back("video-show");
  });
  Listen<ZarnGame::RewardVideoLoadRequested>([this](const ZarnGame::RewardVideoLoadRequested&) {
    ++videoLoads;
    events.push_back("video-load");
  });
  Listen<ZarnGame::MembershipChanged>([this](const ZarnGame::MembershipChanged& state) {
    memberships.push_back({state.questionsLeft, state.userType, state.endDay});
  });
  platform::net::SetReachabilityOverride(platform::net::NetworkReachability::ReachableViaLocalAreaNetwork);

  server = std::make_unique<TestServer>();
  WriteProjectId({{"m_debugUri", server->BaseUrl()}, {"m_ReleaseUri", server->BaseUrl()}});
  WriteResource("Simulation_Pop.txt",
                ZarnGame::Encryption::DESEncryption::DESEncrypt(ReadRepoFile("tools/data/Simulation_Pop.json"),
                                                                ZarnGame::Settings::Text("/table_des_key"), true));

  Global::RequestWeb = true;
  engine = std::make_unique<platform::Engine>(clock);
  auto qt = std::make_shared<platform::qt::QtHttpClient>(5.0);
  qtClient = qt.get();
  client = std::make_shared<RecordingClient>(qt);
  engine->SetIoPump([this] { PumpIo(*client); });
  ObservableMgr::Init(engine->CreateGameObject("ObservableMgr"));
  ZarnGame::PoolManager::Inst();
  http = HttpManager::Inst();
  http->SetWebRequestIntface(std::make_shared<CustomWebRequest>());
  http->SetHttpClient(client);
}

void NetFixture::TearDown() {
  if (client) client->AbortAll();
  engine.reset();
  server.reset();
  client.reset();
  platform::net::SetReachabilityOverride(std::nullopt);
  ZarnGame::ResetProcessState();
  ZarnGame::Log::IsActive(false);
  std::filesystem::remove_all(dataDir);
  std::filesystem::remove_all(resourceDir);
}

void NetFixture::WriteResource(const std::string& relPath, const std::string& text) {
  const auto path = resourceDir / relPath;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void NetFixture::WriteProjectId(const nlohmann::json& overrides) {
  nlohmann::json id = nlohmann::json::parse(ReadRepoFile("tools/data/SettingIDCfg.json"));
  // A JSON merge patch: members named in the overrides replace the shipped ones, nested objects
  // are merged, and a null removes a member.
  id.merge_patch(overrides);
  const std::string sealed = testsupport::SealProjectId(id);
  ASSERT_FALSE(sealed.empty());
  WriteResource("Data/ID/SettingIDCfg.txt", sealed);
  // Drops what was derived from the earlier record, so that the next read sees the new file.
  ZarnGame::ProjectIDUtil::Reset();
  SAccount::Reset();
  ZarnGame::Data::ChanelsData::Reset();
}

// The client sends its key scrambled in the "key" header, and the answer has to be sealed under
// that same key for the client to open it. A request without the header gets a fixed key.
std::string NetFixture::Seal(const ReceivedRequest& request, const std::string& json) {
  const std::string* header = request.Header("key");
  const std::string key = header ? ZarnGame::Encryption::Envelope::UnscrambleKey(*header) : std::string("00000000");
  return ZarnGame::Encryption::Envelope::SealBody(json, key);
}

Reply NetFixture::Answer(const ReceivedRequest& request, const nlohmann::json& envelope) {
  return Reply::Text(Seal(request, envelope.dump()));
}

void NetFixture::AnswerAll(const nlohmann::json& envelope) {
  // The envelope is copied into the handler, which outlives this call, and is sealed anew for each
  // request because the key comes from the request.
  server->SetHandler([envelope](const ReceivedRequest& r) { return Answer(r, envelope); });
}

bool NetFixture::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
  return engine->RunUntil(pred, maxSeconds);
}

void NetFixture::RunFor(double seconds) { engine->RunFor(seconds); }

size_t NetFixture::IdleRoutines() const {
  // Routines waiting in the class pool; comparing the count before and after a call shows whether
  // its routine was given back.
  return ZarnGame::PoolManager::Inst()->ClassPool().IdleCount<ZarnGame::HttpRoutine>();
}

std::vector<double> NetFixture::SendTimes() const {
  std::vector<double> times;
  for (const auto& s : client->sent) times.push_back(s.at);
  return times;
}

// The reverse of Seal for the client's side. A missing "C" field, a missing "key" header and a
// body that does not parse all give a null JSON value.
nlohmann::ordered_json NetFixture::BodyOf(const ReceivedRequest& request) {
  auto it = request.form.find("C");
  if (it == request.form.end()) return nullptr;
  const std::string* header = request.Header("key");
  if (!header) return nullptr;
  const std::string key = ZarnGame::Encryption::Envelope::UnscrambleKey(*header);
  auto parsed = ZarnGame::JsonText::Parse(ZarnGame::Encryption::Envelope::OpenBody(it->second, key));
  return parsed ? *parsed : nlohmann::ordered_json();
}

// Writes the identifiers straight into the stored account data, with no sign-in request to the
// server.
void NetFixture::SignIn(const std::string& userId, const std::string& tokenId) {
  ZarnGame::Data::ClientStoredServerData::SetUserID(userId);
  ZarnGame::Data::ClientStoredServerData::SetTokenID(tokenId);
}

}  // namespace zarn_test
