/*
 * Brings the view system up over the chat fixture and takes it down again, so that a test can
 * drive the tab screens against the sandbox. Start comes first in a test: it leaves the main chat
 * open and the request record empty. From then on BodySent reads what was sent, RecordAnswers
 * collects what came back, and Context builds the expected question.
 */
#include "tests/screens/TabsFixture.h"

#include <filesystem>

#include "app/DataManager.h"
#include "app/GameInit.h"
#include "chat/ChatMsgDataMgr.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Node.h"
#include "platform/ui/Window.h"
#include "screens/GuideView.h"
#include "startup/ViewBindings.h"
#include "tests/ui/UiTest.h"
#include "ui/BindUtil.h"
#include "ui/UIManager.h"
#include "ui/UILayer.h"
#include "ui/ViewPaths.h"

namespace fs = std::filesystem;

namespace tabs_test {

void TabsFixture::SetUp() {
  ChatFixture::SetUp();
  // The shipped templates and pictures beside the test's own sealed resources.
  for (const char* dir : {"UI", "Sprites", "Materials", "Audio"})
    fs::create_directory_symlink(fs::path(uitest::ResourceDir()) / dir, resourceDir / dir);
  platform::ui::Window::Main().Resize(540, 1170);
  ZarnGame::UI::InitUI();
}

void TabsFixture::TearDown() {
  // The views go before the chat fixture beneath them, and events are processed once after each of
  // the two.
  for (const platform::ui::Node& n : platform::ui::Window::Main().Root().Children()) n.Destroy();
  platform::ui::Driver::SetCanvas({});
  platform::ui::Application::ProcessEvents();
  platform::ui::Node::SetInstantiateHook(nullptr);
  ChatFixture::TearDown();
  platform::ui::Application::ProcessEvents();
}

void TabsFixture::Start(const nlohmann::json& patch) {
  StartSandbox(patch);
  // Has to precede SignIn, which would otherwise lead to the guide and not to the main chat.
  ZarnGame::DataManager::Inst()->SaveIntValue(ZarnGame::UI::GuideView::GUIDE_KEY, 1);
  FetchConfig();
  // What the loading screen waits for: the catalogues and their icons.
  bool loaded = false;
  auto load = [](bool* done) -> platform::Task<> {
    co_await ChatMsgDataMgr::InitConfig();
    *done = true;
  };
  platform::Spawn(load(&loaded));
  ASSERT_TRUE(RunUntil([&] { return loaded; }));
  SignIn();
  ASSERT_TRUE(RunUntilShown(ZarnGame::UI::ChatAIMainViewExtend::PATH));
  // Drops what start-up sent, so index 0 in BodySent is the test's own first request.
  client->sent.clear();
  views.clear();
}

bool TabsFixture::RunUntilShown(const std::string& path, double maxSeconds) {
  return RunUntil([&] { return UIManager::Inst()->IsShow(path); }, maxSeconds);
}

bool TabsFixture::TipShowing(const std::string& text) const { return UIManager::Inst()->IsTipShowing(text); }

void TabsFixture::RecordAnswers() {
  // Copies each record and changes nothing. It occupies client->rewrite, so a test that sets
  // another rewrite stops the recording.
  client->rewrite = EditData(kAnswer, [this](nlohmann::ordered_json& data) { answers.push_back(data); });
}

nlohmann::ordered_json TabsFixture::BodySent(const std::string& path, size_t index) const {
  const auto sent = client->SentTo(path);
  // An index past the last request gives a null JSON value.
  return index < sent.size() ? BodyOf(sent[index]) : nlohmann::ordered_json();
}

nlohmann::ordered_json TabsFixture::Context(std::initializer_list<std::pair<const char*, std::string>> entries) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& [role, text] : entries) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o[role] = text;
    a.push_back(o);
  }
  return a;
}

}  // namespace tabs_test
