// Opening, refreshing, replacing and hiding views; layers; bindings.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Window.h"
#include "support/Log.h"
#include "tests/ui/UiTest.h"
#include "ui/BindUtil.h"
#include "ui/UIManager.h"

using platform::ui::Node;
using uitest::RecordingView;
using ZarnGame::UI::UILayer;

namespace {

// The middle part of a path names the layer and the last part the view. The first two share
// MIDDLE_UI, so they replace each other, while the third sits on a layer of its own.
const std::string kA = "UI/MIDDLE_UI/TestViewA";
const std::string kB = "UI/MIDDLE_UI/TestViewB";
const std::string kTop = "UI/TOP_UI/TestViewTop";

// Binds a RecordingView to each test path, so opening a path yields a view whose counters show
// which life-cycle calls the manager made.
class ViewManagerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Fetched after the base SetUp, which makes the view managers. The bindings follow SetUpViews
    // and must be there before a test opens its first view.
    ui = UIManager::Inst();
    SetUpViews();
    for (const std::string& p : {kA, kB, kTop}) BindUtil::Bind<RecordingView>({p, Const::BIND_VIEW_PRIORITY_VIEW});
  }
  RecordingView* View(const std::string& path) { return ui->GetViewInstance<RecordingView>(path); }
  UIManager* ui = nullptr;
};

TEST_F(ViewManagerTest, CanvasHasTheSixLayersInDrawingOrder) {
  std::vector<std::string> names;
  for (const Node& c : ui->Canvas().Children()) names.push_back(c.Name());
  // Only the first six children are compared, so the canvas may hold more after them.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"BASE_UI", "MIDDLE_UI", "TOP_UI", "TOP_UI_UP", "TIP_UI", "TIP_UI_UP"}));
  // The window is 540 wide in these tests, so the canvas keeps units of its own, here two to a
  // window unit.
  EXPECT_EQ(ui->Canvas().Size().x, 1080);
}

// Opening the second path on MIDDLE_UI hides the first, while the view on TOP_UI stays open. Going
// back to the first reuses its node and counts as a second show.
TEST_F(ViewManagerTest, SecondViewOnALayerHidesTheFirstAndOtherLayersStay) {
  Node a = ui->ShowView(kA, 1);
  ui->ShowView(kTop);
  Node b = ui->ShowView(kB, 2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(View(kA)->hides, 1);
  EXPECT_FALSE(ui->IsShow(kA));
  EXPECT_TRUE(ui->IsShow(kB));
  EXPECT_TRUE(ui->IsShow(kTop));
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), kB);
  EXPECT_TRUE(b.IsChildOf(ui->Canvas().Find("MIDDLE_UI")));
  EXPECT_EQ(b.Name(), "TestViewB");
  // Replacing it back shows the first again, from the same instance.
  EXPECT_EQ(ui->ShowView(kA), a);
  EXPECT_EQ(View(kA)->shows, 2);
  EXPECT_EQ(View(kB)->hides, 1);
}

TEST_F(ViewManagerTest, OpeningAnOpenViewRefreshesAndInitRunsOnce) {
  // Wrapped in std::string because the any_cast below needs exactly that type; a bare literal
  // would be stored as a const char pointer and the cast would throw.
  ui->ShowView(kA, std::string("first"));
  ui->ShowView(kA, std::string("second"));
  RecordingView* v = View(kA);
  EXPECT_EQ(v->shows, 1);
  EXPECT_EQ(v->refreshes, 1);
  EXPECT_EQ(std::any_cast<std::string>(v->lastData), "second");
  // Once hidden, the view gets Show again instead of RefreshData, and InitChild does not run a
  // second time.
  ui->HideView(kA);
  ui->ShowView(kA);
  EXPECT_EQ(v->inits, 1);
  EXPECT_EQ(v->shows, 2);
}

// Preparing runs InitChild but not Show, and leaves the layer without an open path. The later
// ShowView returns the node already made, so inits stays at 1 while shows goes from 0 to 1.
TEST_F(ViewManagerTest, APreparedViewIsInitialisedClosedAndShowViewOnlyOpensIt) {
  Node made = ui->PrepareView(kA);
  ASSERT_TRUE(made);
  RecordingView* v = View(kA);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->inits, 1);
  EXPECT_EQ(v->shows, 0);
  EXPECT_FALSE(ui->IsShow(kA));
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), "");
  EXPECT_TRUE(made.IsChildOf(ui->Canvas().Find("MIDDLE_UI")));
  // The closed view exists in its layer but is fully transparent and lets touches through to what
  // lies below.
  platform::ui::CanvasGroup group = platform::ui::CanvasGroup::Of(made);
  EXPECT_EQ(group.Alpha(), 0.f);
  EXPECT_FALSE(group.BlocksRaycasts());
  // Preparing again, or while it is open, changes nothing.
  EXPECT_EQ(ui->PrepareView(kA), made);
  EXPECT_EQ(ui->ShowView(kA, 7), made);
  EXPECT_EQ(ui->PrepareView(kA), made);
  EXPECT_TRUE(ui->IsShow(kA));
  EXPECT_EQ(v->inits, 1);
  EXPECT_EQ(v->shows, 1);
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), kA);
  // A path without a layer, and a view manager switched off, make nothing.
  EXPECT_FALSE(ui->PrepareView("UI/NO_LAYER/TestViewA"));
  // Uses kB, which has not been made yet, so HasView can show that the refused call left nothing
  // behind.
  ui->SetIson(false);
  EXPECT_FALSE(ui->PrepareView(kB));
  EXPECT_FALSE(ui->HasView(kB));
  ui->SetIson(true);
}

// The close button closes the view without telling the manager, so the layer still names it as
// open. HideView then runs BaseHide a second time and clears the layer, but Hide is not repeated
// for a closed view: baseHides ends at 2 and hides at 1.
TEST_F(ViewManagerTest, HideViewAfterTheCloseButtonTakesItOffWithoutASecondHide) {
  Node a = ui->ShowView(kA);
  RecordingView* v = View(kA);
  platform::ui::Window::Main().Tap(a.Find("bg/CloseBtn"));
  EXPECT_EQ(v->hides, 1);
  EXPECT_FALSE(ui->IsShow(kA));
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), kA);  // the close button leaves the stack alone
  ui->HideView(kA);
  EXPECT_EQ(v->hides, 1);
  EXPECT_EQ(v->baseHides, 2);
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), "");
  ui->ShowView(kA);
  EXPECT_EQ(v->shows, 2);
  EXPECT_TRUE(ui->IsShow(kA));
}

// HideAllView closes the views but leaves each layer's open path in place. The HideView that
// follows therefore still finds kA there, runs BaseHide again and only then clears the path.
TEST_F(ViewManagerTest, HideAllViewKeepsTheStacksSoHideViewRunsBaseHideAgain) {
  ui->ShowView(kA);
  ui->ShowView(kTop);
  ui->HideAllView();
  EXPECT_FALSE(ui->IsShow(kA));
  EXPECT_FALSE(ui->IsShow(kTop));
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), kA);
  ui->HideView(kA);
  EXPECT_EQ(View(kA)->baseHides, 2);
  EXPECT_EQ(View(kA)->hides, 1);
  EXPECT_EQ(ui->OpenPathOf(UILayer::MIDDLE_UI), "");
  // A view that is not the open one of its layer stays as it is.
  ui->HideView(kB);
  // Hiding a path that was not opened must not create its view either.
  EXPECT_FALSE(ui->HasView(kB));
}

TEST_F(ViewManagerTest, APathWithNoLayerOpensNothingAndLogsOnce) {
  // The base SetUp turns logging off, and LogCount reads the log file, so it has to be on before
  // the failing calls.
  ZarnGame::Log::IsActive(true);
  // The first path comes twice on purpose: three failed opens must leave two log lines, one for
  // each distinct path.
  for (const char* path : {"UI/NOT_A_LAYER/TestViewA", "UI/NOT_A_LAYER/TestViewA", "NoSlash"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ui->ShowView(path).Valid());
    // COUNT, the value after the real layers, stands for "no layer".
    EXPECT_EQ(ui->GetLayer(path), UILayer::COUNT);
  }
  EXPECT_EQ(uitest::LogCount("初始化层级失败，请检查路径是否正确::::  UI/NOT_A_LAYER/TestViewA"), 1);
  EXPECT_EQ(uitest::LogCount("初始化层级失败，请检查路径是否正确::::  NoSlash"), 1);
  EXPECT_FALSE(ui->GetViewInstance("UI/MIDDLE_UI/Never").Valid());
  EXPECT_EQ(uitest::LogCount("当前预制为在uimanager管理当中,path:UI/MIDDLE_UI/Never"), 1);
}

TEST_F(ViewManagerTest, WithIsonFalseNothingOpensOrCloses) {
  ui->ShowView(kA);
  ui->SetIson(false);
  EXPECT_FALSE(ui->ShowView(kB).Valid());
  EXPECT_FALSE(ui->HasView(kB));
  // Ignored while the manager is switched off, so kA stays open.
  ui->HideView(kA);
  EXPECT_TRUE(ui->IsShow(kA));
  ui->SetIson(true);
}

// Empty components that serve only as markers for the order in which bound classes are added.
struct Second : public platform::Component {};
struct First : public platform::Component {};

// The fixture has already bound RecordingView to this path with the view priority. Second is bound
// before First but has the controller priority, so it comes last; RecordingView and First share a
// priority and keep the order in which they were bound.
TEST_F(ViewManagerTest, BoundClassesAreAddedInPriorityOrder) {
  const std::string path = "UI/MIDDLE_UI/TestViewB";
  BindUtil::Bind<Second>({path, Const::BIND_VIEW_PRIORITY_CONTROLLER});
  BindUtil::Bind<First>({path, Const::BIND_VIEW_PRIORITY_VIEW});
  BindUtil::Bind<First>({path, Const::BIND_VIEW_PRIORITY_VIEW});  // listed once
  std::vector<std::string> names;
  for (const BoundClass& c : BindUtil::GetType(path)) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"RecordingView", "First", "Second"}));
  Node b = ui->ShowView(path);
  auto comps = b.Object()->GetComponents<platform::Component>();
  // Guards the indexing from the end below. The check looks at the last two components because
  // others may come before the bound ones.
  ASSERT_GE(comps.size(), 3u);
  EXPECT_NE(dynamic_cast<First*>(comps[comps.size() - 2]), nullptr);
  EXPECT_NE(dynamic_cast<Second*>(comps.back()), nullptr);
}

TEST_F(ViewManagerTest, ElementLookupCachesAndLogsMisses) {
  Node a = ui->ShowView(kA);
  RecordingView* v = View(kA);
  ZarnGame::UiUtilData* title = v->Util()->Get("bg/Title");
  ASSERT_NE(title, nullptr);
  // The same pointer for the same path shows that the entry is cached and not built anew.
  EXPECT_EQ(v->Util()->Get("bg/Title"), title);
  title->SetText(42);
  EXPECT_EQ(title->Text.Text(), "42");
  ZarnGame::Log::IsActive(true);
  // A miss gives null and one log line with the path, so callers have to check the result.
  EXPECT_EQ(v->Util()->Get("bg/Nope"), nullptr);
  EXPECT_EQ(uitest::LogCount("无法按照路径查找到物体，路径为：bg/Nope"), 1);
  v->Util()->Get("bg/Title")->SetSprite({});  // not an image: logged, nothing changes
  EXPECT_EQ(uitest::LogCount("当前物体上没有image组件，物体名称为Title"), 1);
}

}  // namespace
