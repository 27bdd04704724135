/*
 * Builds the surroundings the UI tests run in. PrepareResources must come first: it fills a
 * temporary resource root and points the platform's resource, data and state paths into it. The
 * template helpers write into that same root, and MakeQml turns a written file into a node in the
 * scene. Around each test, SetUp makes a new engine and the managers, and TearDown empties the
 * scene and resets the process state, since the window and the singletons are shared by the whole
 * run.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/Singletons.h"
#include "platform/core/Files.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Tween.h"
#include "platform/ui/Window.h"
#include "startup/Managers.h"
#include "support/Log.h"
#include "tests/ui/UiTest.h"
#include "ui/TemplateComponents.h"
#include "ui/UILayer.h"

namespace fs = std::filesystem;

namespace uitest {
namespace {
std::string g_root;
// Counts on through the whole run and is not reset between tests, so a scratch file name is not
// used twice.
int g_counter = 0;
}  // namespace

std::string ResourceDir() { return g_root; }

void PrepareResources() {
  // The process id in the name gives test programs running at the same time separate roots.
  g_root = (fs::temp_directory_path() / ("zarn-ui-tests-" + std::to_string(::getpid()))).string();
  // A folder left by an earlier process with the same id would make the first copy fail, because
  // that copy does not allow existing files.
  fs::remove_all(g_root);
  fs::create_directories(g_root);
  fs::copy(std::string(ZARN_SOURCE_DIR) + "/resources", g_root, fs::copy_options::recursive);
  // Copied second and with overwriting, so a test file replaces a shipped one at the same relative
  // path.
  fs::copy(std::string(ZARN_SOURCE_DIR) + "/tests/ui/data", g_root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  platform::SetResourceRoot(g_root + "");
  platform::SetPersistentDataPath(g_root + "/data");
  platform::SetStatePath(g_root + "/state");
}

void RemoveResources() {
  std::error_code ec;
  // The error_code form does not throw, so a failed clean-up cannot change the result of the
  // tests.
  fs::remove_all(g_root, ec);
}

void WriteTemplate(const std::string& path, const std::string& qml) {
  fs::path file = fs::path(g_root) / (path + ".qml");
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before anyone
  // loads it.
  std::ofstream(file) << qml;
}

platform::ui::Node MakeQml(const std::string& qml, const platform::ui::Node& parent) {
  // Each text gets its own file, so cached components never mix.
  std::string path = "Scratch/Item" + std::to_string(++g_counter);
  WriteTemplate(path, qml);
  platform::ui::Node p = parent.Valid() ? parent : platform::ui::Window::Main().Root();
  return platform::ui::Node::Instantiate(g_root + "/" + path + ".qml", p);
}

// Counts matching lines, not matches, and gives 0 when the log cannot be opened.
int LogCount(const std::string& text) {
  std::ifstream in(ZarnGame::DebugLogOutput::LogPath());
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

void UiTest::SetUp() {
  auto clock = std::make_shared<platform::VirtualClock>();
  engine = std::make_unique<platform::Engine>(clock);
  engine->SetIoPump([] { platform::ui::Application::ProcessEvents(); });
  ZarnGame::Log::SetConsole(false);
  ZarnGame::Log::IsActive(false);
  platform::ui::Window::Main().Resize(540, 1170);
  if (makeManagers) MakeManagers();
}

void UiTest::MakeManagers() {
  ZarnGame::Managers::MakeApp();
  ZarnGame::Managers::MakeLoader();
  ZarnGame::Managers::MakeViews();
}

void UiTest::SetUpViews() {
  ZarnGame::UI::SetUpViewSystem();
}

void UiTest::TearDown() {
  // Everything the test put into the scene goes, then every singleton starts afresh.
  for (const platform::ui::Node& n : platform::ui::Window::Main().Root().Children()) n.Destroy();
  // The driver must let go of its canvas, which belonged to the scene just destroyed.
  platform::ui::Driver::SetCanvas({});
  // Events are handled once while the engine still exists and again after the reset, so work
  // queued by either step does not reach the next test.
  platform::ui::Application::ProcessEvents();
  engine.reset();
  platform::ui::Node::SetInstantiateHook(nullptr);
  ZarnGame::ResetProcessState();
  ZarnGame::Log::IsActive(false);
  platform::ui::Application::ProcessEvents();
}

}  // namespace uitest
