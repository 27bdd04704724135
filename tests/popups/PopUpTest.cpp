// The server pop-up: content and buttons built from the record, each button type's
// behaviour, the freeze line, a later pop-up while one is open, closing, and the hyperlink
// list's layout.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/ADBase.h"
#include "app/GameManager.h"
#include "app/Global.h"
#include "app/MessageManager.h"
#include "app/Notices.h"
#include "net/DataBaseUtil.h"
#include "net/UserData.h"
#include "platform/core/Files.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollArea.h"
#include "popups/GeneratorBtns.h"
#include "popups/HyperLinkView.h"
#include "popups/PopUpView.h"
#include "popups/PopUpWin.h"
#include "startup/ViewBindings.h"
#include "support/Log.h"
#include "support/TimeUtil.h"
#include "tests/support/BusListen.h"
#include "tests/ui/UiTest.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

using namespace ZarnGame;
using namespace ZarnGame::PopUp;
using nlohmann::json;
using platform::ui::Node;

namespace {

const std::string& kPath = UI::PopUpViewExtend::PATH;

// Content entries and buttons have the same three fields in the server's record, so this builds
// both.
json Entry(const std::string& type, const std::string& content, bool show = true) {
  return {{"type", type}, {"content", content}, {"show", show}};
}

class PopUpTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Each test gets a data directory named after itself, so nothing saved by one is found by
    // another.
    platform::SetPersistentDataPath(uitest::ResourceDir() + "/data-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Several tests count log lines to see what happened, so logging has to be on.
    Log::IsActive(true);
    // Tells the pop-up code which view to open; set before the UI is started and before any test
    // opens a record.
    PopUpWin::PopUpWinPath = kPath;
    UI::InitUI();
  }
  // Opens the record as the request engine does; true when it blocks the app.
  bool Open(const json& record) {
    bool blocked = DataBaseUtil::PopUpContent(record);
    Frames(2);
    return blocked;
  }
  bool Shows() { return UIManager::Inst()->IsShow(kPath); }
  Node View() { return UIManager::Inst()->GetViewInstance(kPath); }
  // Gives an invalid node when the path does not exist, which is how the tests tell a button that
  // was never made from one that is only hidden.
  Node At(const std::string& path) { return View().Find(path); }
  std::string TextAt(const std::string& path) { return platform::ui::TextElement::Of(At(path)).Text(); }
  // False for a hidden node and for a missing one. Only the node's own flag is read, so a node
  // under a hidden parent can still count as visible here.
  bool Visible(const std::string& path) {
    Node n = At(path);
    return n && n.ActiveSelf();
  }
  // Clicks the button object directly, whatever its place on the screen, so these tests say
  // nothing about where a button lies or what covers it.
  void Tap(const std::string& path) { platform::ui::Button::Of(At(path)).InvokeClick(); }
  std::string ImageOf(const std::string& buttonPath) {
    return platform::ui::ImageElement::Of(At(buttonPath + "/BtnImage")).GetSprite().Source();
  }
  HyperLinkView* Content() { return HyperLinkView::Of(At("bg/HyperLinkView")); }
};

// ---------------------------------------------------------------- data

TEST(PopUpData, ContentEntriesBecomeHyperlinkEntriesOnceAndUnknownTypesText) {
  // Five elements, one of them a bare number. The type "video" is not known and must come out as
  // text with its content kept, rather than be dropped.
  auto data = PopUpData::FromJson(
      {{"contentList", {Entry("text", "a"), Entry("url", "b"), Entry("image", "c"), Entry("video", "d"), 7}}});
  ASSERT_EQ(data.contentList.size(), 4u);  // the number is no entry
  const auto& built = data.contentData->GetHyperLinkData(data.contentList);
  std::vector<HyperLinkData> want = {
      {LinkType::Text, "a", ""}, {LinkType::HyperLink, "b", ""}, {LinkType::Image, "c", ""}, {LinkType::Text, "d", ""}};
  EXPECT_EQ(built, want);
  // Built once: a changed list is not read again.
  data.contentList.clear();
  // Compares addresses, not contents: the second call gets an empty list and must still hand back
  // the very same object.
  EXPECT_EQ(&data.contentData->GetHyperLinkData(data.contentList), &built);
}

TEST(PopUpData, ShowIsReadLenientlyAndDefaultsToTrue) {
  struct Case {
    // A null here stands for a record without the field; the loop then leaves "show" out instead
    // of writing null.
    json show;
    bool want;
  } cases[] = {{json(), true}, {false, false}, {0, false}, {"false", false}, {"0", false}, {1, true}, {"yes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show.dump());
    json entry = {{"type", "goto"}, {"content", "x"}};
    if (!c.show.is_null()) entry["show"] = c.show;
    EXPECT_EQ(ServerData::FromJson(entry).show, c.want);
  }
}

TEST(PopUpData, TheLinkSplitterTellsTheAddressFromTheLabelInEitherOrder) {
  struct Case {
    const char* content;
    bool parts;
    const char* url;
    const char* label;
  } cases[] = {
      {"官网###https://zarn.example/", true, "https://zarn.example/", "官网"},
      {"https://zarn.example/###官网", true, "https://zarn.example/", "官网"},
      {"###更多游戏", true, "", "更多游戏"},
      {"http://a/###http://b/", true, "http://b/", ""},  // a later address overwrites
      {"官网 https://zarn.example/", false, "", ""},      // no separator: no parts
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    auto parts = HyperLinkMgr::SplitHyperLink(c.content);
    // Asserted before the parts are read, since the cases without a separator give an empty
    // optional.
    ASSERT_EQ(parts.has_value(), c.parts);
    if (!parts) continue;
    EXPECT_EQ(parts->url, c.url);
    EXPECT_EQ(parts->label, c.label);
  }
}

TEST(PopUpData, LinkEntriesWithAddressesSplitAtLineBreaks) {
  // The first entry contains addresses, so it is cut at both kinds of line break: its three lines
  // become link, text, link. The second has no address and stays whole with its break, and the
  // text entry is left alone although it contains one. That makes 3 + 1 + 1 = 5 entries.
  auto out = HyperLinkMgr::Expand({{LinkType::HyperLink, "一###http://a/\r\n说明\nhttp://b/###二", ""},
                                   {LinkType::HyperLink, "没有地址\n第二行", ""},
                                   {LinkType::Text, "http://c/\n正文", ""}});
  std::vector<HyperLinkData> want = {{LinkType::HyperLink, "一###http://a/", ""},
                                     {LinkType::Text, "说明", ""},
                                     {LinkType::HyperLink, "http://b/###二", ""},
                                     {LinkType::HyperLink, "没有地址\n第二行", ""},
                                     {LinkType::Text, "http://c/\n正文", ""}};
  EXPECT_EQ(out, want);
}

TEST(PopUpData, TheFreezeTimeIsTheLocalDateAndTimeOfTheStamp) {
  // The expected text comes from the same local-time conversion, so the test holds in whatever
  // time zone the machine is set to.
  EXPECT_EQ(FreezeTimeText("1700000000"), TimeUtil::UnixToLocal(1700000000).ToString());
  // Zero is a valid stamp, not a sign that the time is missing.
  EXPECT_EQ(FreezeTimeText("0"), TimeUtil::UnixToLocal(0).ToString());
  for (const char* bad : {"", "soon", "1700000000.5", "-"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(FreezeTimeText(bad));
  }
}

// ---------------------------------------------------------------- the view

TEST_F(PopUpTest, ANoticeShowsTitleTextAndOneButtonThatCloses) {
  int goOn = 0;
  // False because nothing in the record blocks the app; a shown exit button is what makes Open
  // return true in the tests below.
  EXPECT_FALSE(Open({{"title", "公告"},
                     {"contentList", {Entry("text", "今晚维护两小时")}},
                     {"buttonList", {Entry("goto", "知道了")}}}));
  ASSERT_TRUE(Shows());
  EXPECT_TRUE(PopUpWin::IsShow);
  EXPECT_TRUE(Visible("bg/Title"));
  EXPECT_EQ(TextAt("bg/Title/title"), "公告");
  EXPECT_FALSE(Visible("bg/FreezeAbout/FreezeTime"));
  EXPECT_FALSE(Visible("bg/Btnparent/rightBtn"));
  EXPECT_TRUE(Visible("bg/Btnparent/Btn0"));
  EXPECT_EQ(TextAt("bg/Btnparent/Btn0/BtnText"), "知道了");
  EXPECT_NE(ImageOf("bg/Btnparent/Btn0").find("Sprite/popwin/TYAN"), std::string::npos);
  auto items = Content()->m_Mgr.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->TextPart().Text(), "今晚维护两小时");

  PopUpWin::AddGoOnCustomListener([&] { ++goOn; });
  Tap("bg/Btnparent/Btn0");
  // Hiding is not finished when the tap returns, so frames are stepped before the closed state is
  // checked. The other tests do the same after closing.
  Frames(30);
  EXPECT_EQ(goOn, 1);
  EXPECT_FALSE(Shows());
  EXPECT_FALSE(PopUpWin::IsShow);
  EXPECT_FALSE(Visible("bg/Btnparent/Btn0"));  // the pool's buttons wait idle
}

// Banners stay away while a server pop-up shows, from its showing until it is hidden,
// also when it is hidden by another way than its buttons.
TEST_F(PopUpTest, NoBannerWhileAPopUpShows) {
  // Banner requests depend on the user's record. With the status at 1 the first request succeeds,
  // so the later refusals can only come from the pop-up.
  GlobalRecords::userData.sUserData = std::make_shared<UserInfoSheet>();
  GlobalRecords::userData.sUserData->BannerStatus = 1;
  EXPECT_TRUE(ADBase::OpenBanner());
  Open({{"title", "公告"}, {"buttonList", {Entry("goto", "知道了")}}});
  ASSERT_TRUE(Shows());
  EXPECT_TRUE(ADBase::PopUpShowing);
  EXPECT_FALSE(ADBase::OpenBanner());
  Tap("bg/Btnparent/Btn0");
  Frames(30);
  EXPECT_FALSE(ADBase::PopUpShowing);
  EXPECT_TRUE(ADBase::OpenBanner());

  // This one has no buttons and is hidden by a direct call, which must lift the banner block just
  // as a button does.
  Open({{"title", "再次"}});
  EXPECT_FALSE(ADBase::OpenBanner());
  PopUpWin::HidePopUpView();
  Frames(30);
  EXPECT_FALSE(Shows());
  EXPECT_TRUE(ADBase::OpenBanner());
  // The user data is global and would otherwise stay set for the tests that follow.
  GlobalRecords::userData.sUserData.reset();
}

TEST_F(PopUpTest, AnUntitledPopUpHidesTheTitleAndAButtonWithShowFalseIsReusedForTheNext) {
  Open({{"buttonList", {Entry("goto", "一"), Entry("goto", "隐藏", false), Entry("goto", "三")}}});
  ASSERT_TRUE(Shows());
  EXPECT_FALSE(Visible("bg/Title"));
  EXPECT_EQ(TextAt("bg/Btnparent/Btn0/BtnText"), "一");
  // A button is named after its place in the record, not among the shown ones: the third is Btn2,
  // and no Btn1 exists.
  EXPECT_FALSE(At("bg/Btnparent/Btn1"));
  EXPECT_EQ(TextAt("bg/Btnparent/Btn2/BtnText"), "三");
  EXPECT_EQ(GeneratorBtns::m_Buttons.size(), 2u);  // the hidden one's object went to the third
}

TEST_F(PopUpTest, EachButtonTypeGetsItsLabelImageAndAction) {
  std::vector<std::string> memberships, plays;
  // The test plays the part of the ad player: it keeps the reward callback from the request and
  // calls it later, when the reward is meant to arrive.
  std::function<void(const RewardVideoCheckBack*)> landed;
  ZarnTest::Listen<MembershipScreenRequested>([&](const MembershipScreenRequested&) { memberships.push_back("asked"); });
  ZarnTest::Listen<RewardPlayRequested>([&](const RewardPlayRequested& request) {
    plays.push_back(request.eventName);
    landed = request.onReward;
  });
  const json record = {{"buttonList",
                        {Entry("url", "https://zarn.example/help###帮助"), Entry("subscribe", "ignored"),
                         Entry("reward", "ignored"), Entry("dance", "跳舞")}}};
  // Only the link button takes a label from its content, the part after the separator. The other
  // two show a picture and leave the text empty, whatever the record says.
  struct Case {
    const char* button;
    const char* label;
    const char* image;
  } cases[] = {{"bg/Btnparent/Btn0", "帮助", "Sprite/popwin/TYAN"},
               {"bg/Btnparent/Btn1", "", "Sprite/popwin/LJDY"},
               {"bg/Btnparent/Btn2", "", "Sprite/popwin/GKGG"}};
  Open(record);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(Visible(c.button));
    EXPECT_EQ(TextAt(std::string(c.button) + "/BtnText"), c.label);
    EXPECT_NE(ImageOf(c.button).find(c.image), std::string::npos);
  }
  EXPECT_FALSE(At("bg/Btnparent/Btn3"));  // the unknown type is hidden
  // Hidden, but not silently: the unknown type is named in the log once.
  EXPECT_EQ(uitest::LogCount("the button type \"dance\" is unknown"), 1);

  Tap("bg/Btnparent/Btn0");
  EXPECT_EQ(uitest::LogCount("the browser would open https://zarn.example/help"), 1);
  EXPECT_TRUE(Shows());  // a link leaves the pop-up open

  Tap("bg/Btnparent/Btn2");
  EXPECT_EQ(plays, std::vector<std::string>{"UIRewardVideo"});
  ASSERT_TRUE(landed);
  Frames(2);
  EXPECT_TRUE(Shows());  // open until the reward has arrived
  // Calls the stored callback without a record of the reward; its arrival alone is enough to close
  // the pop-up.
  landed(nullptr);
  Frames(30);
  EXPECT_FALSE(Shows());

  // The reward has closed the pop-up, so it is opened again to try the membership button.
  Open(record);
  ASSERT_TRUE(Shows());
  Tap("bg/Btnparent/Btn1");
  Frames(30);
  EXPECT_EQ(memberships.size(), 1u);
  EXPECT_FALSE(Shows());  // closed first, then the membership screen is asked for
}

TEST_F(PopUpTest, AUrlButtonWithoutTheSeparatorOpensAnAddressUnderALabelOrOnlyShowsALabel) {
  // Three shapes of content: a bare address, bare words, and a separator with something that is
  // not an http address. The first gets a stock label and opens. The second uses its words as the
  // label and has nothing to open.
  Open({{"buttonList", {Entry("url", "https://zarn.example/"), Entry("url", "只是文字"), Entry("url", "javascript:x###坏")}}});
  EXPECT_EQ(TextAt("bg/Btnparent/Btn0/BtnText"), "打开链接");
  EXPECT_EQ(TextAt("bg/Btnparent/Btn1/BtnText"), "只是文字");
  Tap("bg/Btnparent/Btn0");
  Tap("bg/Btnparent/Btn1");
  Tap("bg/Btnparent/Btn2");
  EXPECT_EQ(uitest::LogCount("the browser would open https://zarn.example/"), 1);
  // No address at all, and one whose address part lacks "http" (so it is no address).
  EXPECT_EQ(uitest::LogCount("not an http(s) address, not opened: \"\""), 2);
  EXPECT_EQ(uitest::LogCount("browser would open javascript"), 0);
}

TEST_F(PopUpTest, ABlockShowsTheFreezeTimeSwitchesTheViewsOffAndExitRunsItsActionFirst) {
  // A notice without a freeze time first: the block after it shows the line.
  Open({{"title", "公告"}, {"buttonList", {Entry("goto", "好")}}});
  // The baseline: without a freeze time the line is off, so the block below has to switch it on in
  // a view that was already used once.
  EXPECT_FALSE(Visible("bg/FreezeAbout/desText"));
  Tap("bg/Btnparent/Btn0");
  Frames(30);
  ASSERT_FALSE(Shows());

  // The exit button makes this a block, so Open reports true and the caller knows not to go on.
  EXPECT_TRUE(Open({{"title", "账号已被限制"},
                    {"contentList", {Entry("text", "检测到异常使用")}},
                    {"buttonList", {Entry("exit", "退出应用")}},
                    {"freezeTime", "1700000000"}}));
  ASSERT_TRUE(Shows());
  EXPECT_TRUE(Visible("bg/FreezeAbout/desText"));
  EXPECT_EQ(TextAt("bg/FreezeAbout/desText"), "解禁时间:");
  EXPECT_EQ(TextAt("bg/FreezeAbout/FreezeTime"), TimeUtil::UnixToLocal(1700000000).ToString());
  EXPECT_EQ(TextAt("bg/Btnparent/Btn0/BtnText"), "退出应用");
  // Views are switched off as a whole while the block is up, which is why the request for another
  // view on the next line is refused.
  EXPECT_FALSE(UIManager::Inst()->Ison());
  EXPECT_FALSE(UIManager::Inst()->ShowView(UI::RetryViewExtend::PATH));  // nothing else opens

  int exits = 0;
  PopUpWin::AddExitCustomListener([&] { ++exits; });
  bool quit = false;
  // Records the request to quit so that the test can check it after the tap.
  engine->SetQuitHandler([&] { quit = true; });
  Tap("bg/Btnparent/Btn0");
  // No frames are stepped after the tap: both the listener and the quit request must have run
  // within the click itself.
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(quit);
}

TEST_F(PopUpTest, ALaterPopUpTakesThePlaceOfTheOpenOneAndAnExitBlocks) {
  // Two buttons against one in the next record, so a leftover second button would show up. Neither
  // pop-up is closed before the next one is opened.
  Open({{"title", "第一个"}, {"buttonList", {Entry("goto", "好"), Entry("goto", "再看看")}}});
  EXPECT_FALSE(Open({{"title", "第二个"}, {"buttonList", {Entry("goto", "知道了")}}}));
  EXPECT_EQ(TextAt("bg/Title/title"), "第二个");
  EXPECT_EQ(TextAt("bg/Btnparent/Btn0/BtnText"), "知道了");
  EXPECT_FALSE(Visible("bg/Btnparent/Btn1"));  // nothing left of the first
  EXPECT_TRUE(UIManager::Inst()->Ison());
  // An exit button turns the open notice into a block: Open now returns true and the views go off,
  // where after the second notice they were still on.
  EXPECT_TRUE(Open({{"title", "封禁"}, {"buttonList", {Entry("exit", "退出")}}}));
  EXPECT_EQ(TextAt("bg/Title/title"), "封禁");
  EXPECT_EQ(TextAt("bg/Btnparent/Btn0/BtnText"), "退出");
  EXPECT_FALSE(UIManager::Inst()->Ison());
  // None of the ways out that a notice can have is left: there is no close control, and the back
  // key below must neither close the view nor quit.
  EXPECT_FALSE(Visible("bg/CloseBtn"));
  GameManager::Inst()->ClickQuit();  // the back key leaves a block as it is
  Frames(30);
  EXPECT_TRUE(Shows());
  EXPECT_FALSE(engine->QuitRequested());
}

// A pop-up whose buttons cannot close it gets the close control; the back key closes any
// pop-up but a block, and gives the back key back to the screen under it.
TEST_F(PopUpTest, APopUpThatNoButtonClosesGetsTheCloseControlAndBackClosesIt) {
  int screenBacks = 0;
  // Stands for the screen under the pop-up. The count must stay 0 as long as the pop-up takes the
  // back key.
  Global::SetEndPath([&] { ++screenBacks; });
  // closeControl is whether the close button must show, and byBack picks which way the round
  // closes the pop-up. A link does not close it, so "only a link" gets the control; a notice's own
  // button does, so it gets none. A hidden exit button does not make a block: back still closes
  // that pop-up.
  struct Case {
    const char* what;
    json buttons;
    bool closeControl;
    bool byBack;
  } cases[] = {{"no buttons", json::array(), true, false},
               {"every button hidden", {Entry("goto", "好", false), Entry("exit", "退出", false)}, true, true},
               {"only a link", {Entry("url", "帮助###https://zarn.example/")}, true, true},
               {"a notice", {Entry("goto", "知道了")}, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open({{"title", "公告"}, {"contentList", {Entry("text", "内容")}}, {"buttonList", c.buttons}});
    ASSERT_TRUE(Shows());
    EXPECT_EQ(Visible("bg/CloseBtn"), c.closeControl);
    if (c.byBack)
      GameManager::Inst()->ClickQuit();
    else
      Tap("bg/CloseBtn");
    Frames(30);
    EXPECT_FALSE(Shows());
    EXPECT_EQ(screenBacks, 0);
  }
  // With the pop-up gone, the same key must reach the screen again, exactly once.
  GameManager::Inst()->ClickQuit();
  EXPECT_EQ(screenBacks, 1);
}

TEST_F(PopUpTest, ABadFreezeTimeHidesTheLineAndSaysWhy) {
  Open({{"title", "x"}, {"freezeTime", "明天"}});
  ASSERT_TRUE(Shows());
  // Only the freeze line is dropped; the rest of the pop-up still shows.
  EXPECT_FALSE(Visible("bg/FreezeAbout/desText"));
  EXPECT_EQ(uitest::LogCount("the freeze time \"明天\" is not a Unix time"), 1);
}

// ---------------------------------------------------------------- the hyperlink list

TEST_F(PopUpTest, ALinkEntryIsUnderlinedInTheLinkColourAndOpensItsAddress) {
  Open({{"contentList", {Entry("text", "正文"), Entry("url", "查看详情###https://zarn.example/d")}}});
  auto items = Content()->m_Mgr.Items();
  ASSERT_EQ(items.size(), 2u);
  HyperLinkItem& text = *items[0];
  HyperLinkItem& link = *items[1];
  // The plain entry is checked first as the contrast: no underline and not clickable, though both
  // entries come from the same kind of item.
  EXPECT_FALSE(text.Underline().IsOpen());
  EXPECT_EQ(text.TextPart().node().BoolProperty("font.underline"), false);
  EXPECT_FALSE(text.Button().Interactable());
  EXPECT_EQ(link.TextPart().Text(), "查看详情");
  EXPECT_EQ(link.data.url, "https://zarn.example/d");
  EXPECT_EQ(link.TextPart().node().BoolProperty("font.underline"), true);
  const auto shown = link.TextPart().GetColor(), want = link.m_HyperColor;
  // One step of an 8-bit colour channel, as the colour may be rounded on its way through the text
  // element.
  EXPECT_NEAR(shown.r, want.r, 1 / 255.f);
  EXPECT_NEAR(shown.g, want.g, 1 / 255.f);
  EXPECT_NEAR(shown.b, want.b, 1 / 255.f);
  EXPECT_TRUE(link.Button().Interactable());
  // A link is somewhat taller than its text, so the extra height is allowed as tolerance, with
  // half a unit for rounding.
  EXPECT_NEAR(link.Height(), link.TextPart().PreferredHeight(), HyperLinkItem::kLinkExtraHeight + 0.5);
  link.Button().InvokeClick();
  EXPECT_EQ(uitest::LogCount("the browser would open https://zarn.example/d"), 1);
}

TEST_F(PopUpTest, AShorterListHidesTheLeftoverEntriesAndATallOneScrolls) {
  const std::string line = "这是一行较长的说明文字，用来把列表撑高。";
  // Makes n entries whose text is the line repeated, which sets how tall the list gets. The goto
  // button is there so that the pop-up can be closed between the two records.
  auto entries = [&](int n, int lines) {
    json list = json::array();
    for (int i = 0; i < n; ++i) {
      std::string text;
      for (int k = 0; k < lines; ++k) text += line;
      list.push_back(Entry("text", text));
    }
    return json{{"contentList", list}, {"buttonList", {Entry("goto", "好")}}};
  };
  Open(entries(5, 6));
  // This pointer is used again after the pop-up has closed and reopened; the view is kept and
  // filled anew, not rebuilt.
  HyperLinkView* view = Content();
  ASSERT_EQ(view->m_Mgr.Items().size(), 5u);
  // Taller than the limit, so the area must stop at ContentSize_Y and scroll, with its bar
  // showing.
  EXPECT_GT(view->ContentHeight(), view->ContentSize_Y);
  EXPECT_TRUE(view->Scrolls());
  EXPECT_TRUE(At("bg/HyperLinkView/ScrollView/Scrollbar").ActiveSelf());
  EXPECT_NEAR(At("bg/HyperLinkView").Size().y, view->ContentSize_Y, 0.5);  // the area stops growing
  Tap("bg/Btnparent/Btn0");
  Frames(30);

  Open(entries(3, 1));
  ASSERT_EQ(view->m_Mgr.Items().size(), 3u);
  int shown = 0;
  // Counts the active objects among all that were ever made. Items() above covers only the current
  // list, so both are needed to see that two of the five are hidden.
  for (const auto& h : view->m_Mgr.m_hyperLinkItems) shown += Node::Of(h.Get()->gameObject()).ActiveSelf();
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(view->m_Mgr.m_hyperLinkItems.size(), 5u);  // objects reused, none made
  EXPECT_FALSE(view->Scrolls());
  EXPECT_FALSE(At("bg/HyperLinkView/ScrollView/Scrollbar").ActiveSelf());
  // Below the limit the area shrinks to fit its content instead of keeping the height of the
  // earlier list.
  EXPECT_NEAR(At("bg/HyperLinkView").Size().y, view->ContentHeight(), 0.5);
}

// In an area of fixed height a short list sits in the middle, a tall one from the top.
TEST_F(PopUpTest, InAFixedAreaAShortListIsCentredAndATallOneHangsFromTheTop) {
  // A scene of its own instead of the pop-up's: the area has a fixed height of 1000, more than its
  // contentSizeY of 800. The hidden HyperLinkItem is part of the scene, and the completion handler
  // moves the viewport and the Flickable's content item to give Content its place under Viewport.
  Node holder = uitest::MakeQml(R"(import QtQuick
import "../UI/Items"
Item {
    width: 800; height: 2000
    Item {
        objectName: "Links"
        width: 800; height: 1000
        property real contentSizeY: 800
        Flickable {
            id: scrollRoot
            objectName: "ScrollView"
            anchors.fill: parent
            Item { id: viewport; objectName: "Viewport"; anchors.fill: parent }
            HyperLinkItem { objectName: "Item"; visible: false }
            Component.onCompleted: { viewport.parent = scrollRoot; contentItem.objectName = "Content"; contentItem.parent = viewport; }
        }
    }
})");
  ASSERT_TRUE(holder);
  HyperLinkView* view = HyperLinkView::Of(holder.Find("Links"));
  struct Case {
    const char* name;
    int entries;
    bool scrolls;
  } cases[] = {{"short", 2, false}, {"tall", 40, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HyperLinkData> list(c.entries, {LinkType::Text, "一行", ""});
    // Both cases go through the same view, so the list grows from 2 entries to 40 in place.
    view->DORefreshMsg(list);
    Frames(3);
    EXPECT_EQ(view->Scrolls(), c.scrolls);
    const float top = Node::Of(view->m_Mgr.Items()[0]->gameObject()).SceneY();
    // The area starts at the top of the scene, so scene positions can be compared directly. A list
    // 100 high would start at (1000 - 100) / 2 = 450; one that scrolls starts at 0, as centring it
    // would push its first entries out of reach.
    const float expected = c.scrolls ? 0 : (1000 - view->ContentHeight()) / 2;
    EXPECT_NEAR(top, expected, 0.5);
    EXPECT_NEAR(view->Scroll().ContentHeight(), view->ContentHeight(), 0.5);
  }
  view->DORefreshMsg({});  // an empty list changes nothing
  // The 40 entries of the tall case are still there.
  EXPECT_EQ(view->m_Mgr.Items().size(), 40u);
}

}  // namespace
