// The floating tips: height by lines, several at once, drift and fade, pool reuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Notices.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Window.h"
#include "platform/ui/CanvasGroup.h"
#include "support/Log.h"
#include "support/PoolManager.h"
#include "tests/ui/UiTest.h"
#include "ui/TipMsgItem.h"
#include "ui/UIManager.h"

using platform::ui::Node;

namespace {

class TipTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui = UIManager::Inst();
    SetUpViews();
  }
  std::vector<Node> Tips() {
    ObjectPool* pool = ZarnGame::PoolManager::Inst()->UIPool().Find("TipPool");
    return pool ? pool->Instances() : std::vector<Node>{};
  }
  UIManager* ui = nullptr;
};

// A line holds 18 characters; one line is 81 high and each further one adds 71, so 40 characters
// make three lines and 81 + 2 * 71 = 223. The Chinese row shows that characters count, not bytes:
// its UTF-8 bytes would fill five lines.
TEST_F(TipTest, HeightFollowsTheLineCount) {
  struct Case {
    const char* name;
    std::string text;
    float height;
  } cases[] = {
      {"40 characters are three lines", std::string(40, 'x'), 223},
      {"two short lines", "a\nb", 152},
      {"18 characters are one line", std::string(18, 'x'), 81},
      {"19 characters are two lines", std::string(19, 'x'), 152},
      {"28 Chinese characters are two lines", "网络异常,无法连接到服务器，请检查您的网络连接并稍后再试。", 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui->ShowTip(c.text, 2.5f);
    Node tip = Tips().back();
    EXPECT_FLOAT_EQ(tip.Size().y, c.height);
    EXPECT_FLOAT_EQ(tip.Size().x, 800);  // the width stays
    // Longer than the 2.5 seconds a tip lives, so the pool has it back and the next row reuses it.
    Seconds(2.6);
  }
}

TEST_F(TipTest, TwoTipsAtOnceBothShowAndDriftOnTheirOwn) {
  ui->ShowTip("第一条", 2.5f);
  Seconds(1.0);
  ui->ShowTip("第二条", 2.5f);
  EXPECT_TRUE(ui->IsTipShowing("第一条"));
  EXPECT_TRUE(ui->IsTipShowing("第二条"));
  auto tips = Tips();
  ASSERT_EQ(tips.size(), 2u);
  EXPECT_GT(tips[0].WorldPosition().y, 0.3f);  // the first has drifted up
  EXPECT_NEAR(tips[1].WorldPosition().y, 0, 1e-4);
  EXPECT_TRUE(tips[1].IsChildOf(platform::ui::Window::Main().TopCanvas()));
  Seconds(1.6);
  EXPECT_FALSE(ui->IsTipShowing("第一条"));
  EXPECT_TRUE(ui->IsTipShowing("第二条"));
  EXPECT_FLOAT_EQ(platform::ui::CanvasGroup::Of(tips[0]).Alpha(), 0);
  Seconds(1.0);
  EXPECT_TRUE(ui->ShowingTips().empty());
  // Both went back to the pool; the next two reuse them in the order they came back.
  EXPECT_EQ(ZarnGame::PoolManager::Inst()->UIPool().Find("TipPool")->IdleCount(), 2u);
  ui->ShowTip("三", 2.5f);
  ui->ShowTip("四", 2.5f);
  EXPECT_EQ(Tips().size(), 2u);
  EXPECT_EQ(tips[0].ExistingObject()->GetComponent<TipMsgItem>()->Text(), "三");
  EXPECT_EQ(tips[1].ExistingObject()->GetComponent<TipMsgItem>()->Text(), "四");
}

TEST_F(TipTest, DebugTipsShowOnlyWhileLogging) {
  // SetUp has switched logging off, so this call must show nothing.
  ui->ShowTipDebug("值={0}", 2.5f, 7);
  EXPECT_TRUE(ui->ShowingTips().empty());
  ZarnGame::Log::IsActive(true);
  ui->ShowTipDebug("值={0}", 2.5f, 7);
  EXPECT_TRUE(ui->IsTipShowing("内网测试打印：值=7"));
}

TEST_F(TipTest, ATipAnnouncedOnTheBusReachesTheTipView) {
  ZarnGame::Notices::ShowTip("再点一次退出", 2.5f);
  EXPECT_TRUE(ui->IsTipShowing("再点一次退出"));
  // ShowTip fills placeholders itself, without the prefix that debug tips get.
  ui->ShowTip("{0}秒后重试", 2.5f, 3);
  EXPECT_TRUE(ui->IsTipShowing("3秒后重试"));
}

// A full-screen dialog on a layer, as the prompts and pop-ups are.
Node OpenDialog(const Node& layer) {
  return uitest::MakeQml(R"(import QtQuick
import Zarn
ZImage { objectName: "Dialog"; width: 1080; height: 2340; color: "#FFFFFF"; raycastTarget: true })",
                         layer);
}

// Runs a one-step driver script; returns its exit code and what it printed.
int RunStep(platform::Engine& engine, const std::string& step, std::string* printed) {
  std::vector<platform::ui::DriverStep> steps;
  std::string error;
  if (!platform::ui::Driver::Parse(step + "\n", steps, &error)) {
    *printed = error;
    return 2;
  }
  std::ostringstream out;
  int code = -1;
  platform::ui::Driver::Start(std::move(steps), out, [&](int c) { code = c; });
  for (int i = 0; i < 200 && code < 0; ++i) engine.RunFrames(6);
  *printed = out.str();
  return code;
}

TEST_F(TipTest, TipsAreDrawnAboveEveryLayerAndOverlay) {
  // A prompt on the top layer and a native sheet over the whole canvas, both opened
  // before the tip and after it.
  OpenDialog(ui->Canvas().Find("TIP_UI_UP"));
  Node sheet = uitest::MakeQml(R"(import QtQuick
import Zarn
ZImage { objectName: "Sheet"; width: 1080; height: 2340; color: "#202020" })");
  platform::ui::Window::Main().AddCanvas(sheet);
  ui->ShowTip("需要同意相关政策后才可授权", 2.5f);
  OpenDialog(ui->Canvas().Find("TIP_UI_UP"));
  Frames(1);
  auto tips = ui->ShowingTipNodes("需要同意相关政策后才可授权");
  ASSERT_EQ(tips.size(), 1u);
  std::string why;
  EXPECT_TRUE(platform::ui::Driver::OnTop(tips[0], &why)) << why;
  std::string printed;
  EXPECT_EQ(RunStep(*engine, "expect-tip 需要同意相关政策后才可授权 1", &printed), 0) << printed;
}

TEST_F(TipTest, TheDriverFailsATipHiddenUnderADialog) {
  ui->ShowTip("请勿点击过快", 2.5f);
  Node tip = ui->ShowingTipNodes("请勿点击过快").at(0);
  // Where tips used to be drawn: the layer below the prompts.
  tip.SetParent(ui->Canvas().Find("TIP_UI"), false);
  Node dialog = OpenDialog(ui->Canvas().Find("TIP_UI_UP"));
  Frames(1);
  std::string why;
  EXPECT_FALSE(platform::ui::Driver::OnTop(tip, &why));
  EXPECT_NE(why.find("covered by"), std::string::npos) << why;
  EXPECT_TRUE(ui->IsTipShowing("请勿点击过快")) << "it shows, only not where it can be seen";
  std::string printed;
  EXPECT_EQ(RunStep(*engine, "expect-tip 请勿点击过快 0.5", &printed), 1) << printed;
  EXPECT_NE(printed.find("FAIL expect-tip 请勿点击过快 0.5: the tip \"请勿点击过快\" is not seen: it is covered by"),
            std::string::npos)
      << printed;
  // A dialog that is closed, or a tip that is faded out, are told apart too.
  dialog.SetActive(false);
  Frames(1);
  EXPECT_TRUE(platform::ui::Driver::OnTop(tip, &why)) << why;
  platform::ui::CanvasGroup::Of(tip).SetAlpha(0);
  EXPECT_FALSE(platform::ui::Driver::OnTop(tip, &why));
  EXPECT_EQ(why, "it is hidden");
}

}  // namespace
