// The floating tips: height by lines, several at once, drift and fade, pool reuse.
#include <gtest/gtest.h>

#include "app/Notices.h"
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
  EXPECT_TRUE(tips[1].IsChildOf(ui->Canvas().Find("TIP_UI")));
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
  ui->ShowTipDebug("值={0}", 2.5f, 7);
  EXPECT_TRUE(ui->ShowingTips().empty());
  ZarnGame::Log::IsActive(true);
  ui->ShowTipDebug("值={0}", 2.5f, 7);
  EXPECT_TRUE(ui->IsTipShowing("内网测试打印：值=7"));
}

TEST_F(TipTest, ATipAnnouncedOnTheBusReachesTheTipView) {
  ZarnGame::Notices::ShowTip("再点一次退出", 2.5f);
  EXPECT_TRUE(ui->IsTipShowing("再点一次退出"));
  ui->ShowTip("{0}秒后重试", 2.5f, 3);
  EXPECT_TRUE(ui->IsTipShowing("3秒后重试"));
}

}  // namespace
