// The mode catalogues made from the server configuration, the loading bar's shares, the
// sort order, the template grid and the icon cache.
#include <gmock/gmock.h>

#include "ChatFixture.h"
#include "tests/support/BusListen.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/GridDataSourceMgr.h"
#include "chat/SortExtension.h"
#include "chat/SpriteWWWUtil.h"
#include "net/UserData.h"

namespace chat_test {
namespace {

using ::testing::ElementsAre;
using ::testing::Each;
using ZarnGame::SpriteWWWUtil;

// The key is raw JSON because the sort has to cope with numbers, numeric texts, other texts and
// null.
struct Keyed {
  std::string name;
  nlohmann::json sort;
};

std::vector<std::string> Names(const std::vector<Keyed>& list) {
  std::vector<std::string> out;
  for (const auto& k : list) out.push_back(k.name);
  return out;
}

// In the mixed case 7.5 leads, the text "2" counts as a number and comes next, and "x" and null
// come last in reversed order, as ties do.
TEST(SortExtensionTest, LargestFirstAndEqualKeysEndReversed) {
  struct Case {
    const char* what;
    std::vector<Keyed> input;
    std::vector<std::string> expected;
  } cases[] = {
      {"distinct", {{"a", 3}, {"b", 1}, {"c", 2}}, {"a", "c", "b"}},
      {"equal pair swaps", {{"a", 1}, {"b", 1}}, {"b", "a"}},
      {"equal three reverse", {{"a", 5}, {"b", 5}, {"c", 5}}, {"c", "b", "a"}},
      {"texts and absent", {{"a", "2"}, {"b", nullptr}, {"c", "x"}, {"d", 7.5}}, {"d", "a", "c", "b"}},
      {"negative", {{"a", -1}, {"b", 0}}, {"b", "a"}},
      {"one", {{"a", 1}}, {"a"}},
      {"none", {}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& sorted = SortExtension::SortList(c.input);
    // Compares addresses: the returned reference must be the caller's list, not a sorted copy.
    EXPECT_EQ(&sorted, &c.input) << "sorted in place";
    EXPECT_EQ(Names(c.input), c.expected);
  }
  std::vector<std::shared_ptr<ChatMsg>> cards;
  for (int k : {1, 3, 2}) {
    cards.push_back(std::make_shared<ChatMsg>());
    cards.back()->sort = k;
  }
  // The same order for shared pointers to messages, by their sort field: 1, 3, 2 becomes 3, 2, 1.
  SortExtension::SortArray(cards);
  EXPECT_EQ(cards[0]->sort, 3);
  EXPECT_EQ(cards[2]->sort, 1);
}

// A preset question or template of the configuration.
PreQuestionData Preset(int id, const std::string& title, const std::string& position, int sort, std::string icon) {
  PreQuestionData p;
  p.id = id;
  p.title = title;
  p.icon = std::move(icon);
  p.description = "描述";
  // The doubled backslash puts a backslash and an n into the text, two characters, not a line
  // break. Answer and question both carry it so that the tests can tell which of them gets
  // converted.
  p.answer = "第一行\\n第二行";
  // Decides where the preset ends up: exactly "chat" makes a card, anything else an expert.
  p.qa_postion = position;
  p.question = "问\\n题";
  p.token_limit = 0;
  p.chat_role_id = 7;
  p.sort = sort;
  return p;
}

// Category, limit and example title are fixed; tests vary only what sorting, icon names and
// downloads depend on.
CreaterData Template(int id, const std::string& title, int sort, std::string icon) {
  CreaterData t;
  t.id = id;
  t.title = title;
  t.sort = sort;
  t.icon = std::move(icon);
  t.example_title = "主题";
  t.token_limit = 800;
  t.category = "essay";
  return t;
}

// Records each step of the loading bar, so a test can check both the single shares and their sum.
// Icon addresses point at the sandbox, so StartSandbox has to run before Icon is called.
class Catalogues : public ChatFixture {
 protected:
  void SetUp() override {
    ChatFixture::SetUp();
    ZarnTest::Listen<ZarnGame::LoadingProgressed>(
        [this](const ZarnGame::LoadingProgressed& progress) { amounts.push_back(progress.amount); });
  }
  std::string Icon(const std::string& name) { return BaseUrl() + "icons/" + name + ".png"; }
  // A loopback port where no server is expected, so the download fails without leaving the
  // machine.
  static std::string Dead() { return "http://127.0.0.1:1/icons/gone.png"; }
  float Total() const {
    float sum = 0;
    for (float a : amounts) sum += a;
    return sum;
  }
  // False for a loader that failed as well as for one that did not end in time.
  bool RunLoader() {
    auto task = ChatMsgDataMgr::InitConfig();
    bool ended = RunUntil([&] { return task.IsDone(); });
    return ended && !task.Failed();
  }

  std::vector<float> amounts;
};

TEST_F(Catalogues, PresetsBecomeCardsOrExpertsAndEveryIconFillsItsShare) {
  StartSandbox();
  auto& config = GlobalRecords::gameConfig;
  config.cPreQuestionConfig = {
      Preset(1, "旅行", "chat", 1, Icon("a")), Preset(2, "邮件", "chat", 3, Icon("b")),
      Preset(3, "大写", "Chat", 2, Icon("c")),  // another case: an expert
      Preset(4, "空", "", 5, Dead()),           // failed icon: still advances the bar
  };
  // Six templates with ids 10 to 15 share one icon address, which lets the download count show
  // whether caching goes by name or by address.
  for (int i = 0; i < 6; ++i) config.cCreaterConfig.push_back(Template(10 + i, "模板" + std::to_string(i), i, Icon("t")));

  ASSERT_TRUE(RunLoader());

  // Four presets and six templates make ten icons, so each is worth 70 / 10 = 7. The count is
  // checked first because Each also accepts an empty list.
  ASSERT_EQ(amounts.size(), 10u);
  EXPECT_THAT(amounts, Each(7.0f));
  EXPECT_FLOAT_EQ(Total(), 70.f);

  const auto& cards = ChatMsgDataMgr::mChat_ChatMsgList;
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]->localPreAnswer->title, "邮件") << "sort 3 before sort 1";
  EXPECT_EQ(cards[1]->localPreAnswer->title, "旅行");
  const auto& card = *cards[0];
  EXPECT_EQ(card.mMsgType, MsgTypeEnum::Button);
  EXPECT_TRUE(card.localData);
  EXPECT_TRUE(card.isGetServerMsg);
  EXPECT_EQ(card.localPreAnswer->answer, "第一行\n第二行") << "answers get real line breaks";
  EXPECT_EQ(card.localPreAnswer->question, "问\\n题") << "questions keep the two characters";
  EXPECT_EQ(card.localPreAnswer->chat_role_id, 7);
  EXPECT_EQ(card.sort, 3);

  const auto& experts = ChatMsgDataMgr::mPro_ChatMianMsgList;
  // "空" with sort 5 comes before "大写" with sort 2; its failed icon does not cost it its place.
  ASSERT_EQ(experts.size(), 2u);
  EXPECT_EQ(experts[0].title, "空");
  EXPECT_EQ(experts[1].title, "大写");
  EXPECT_EQ(experts[1].answer, "第一行\n第二行");
  EXPECT_EQ(experts[1].question, "问\\n题");

  // The cache name is built from a prefix for the kind, the title and the id, so the last template
  // (i = 5, id 15) gives GridItem_Creater_模板5_15.
  EXPECT_TRUE(SpriteWWWUtil::GetWWWSP("ChatIcon_旅行_1"));
  EXPECT_TRUE(SpriteWWWUtil::GetWWWSP("ProIcon_大写_3"));
  EXPECT_FALSE(SpriteWWWUtil::GetWWWSP("ProIcon_空_4")) << "a failed download caches nothing";
  EXPECT_TRUE(SpriteWWWUtil::GetWWWSP("GridItem_Creater_模板5_15"));
  EXPECT_EQ(client->CountTo("icons/t.png"), 6u) << "the grid icons have names of their own";
}

TEST_F(Catalogues, WithNothingToLoadTheBarStillFills) {
  ASSERT_TRUE(RunLoader());
  // No icons means no shares to divide, so the full 70 arrives in one step.
  EXPECT_THAT(amounts, ElementsAre(70.f));
  EXPECT_TRUE(ChatMsgDataMgr::mChat_ChatMsgList.empty());
  // No sandbox was started here, and no request may have been tried either.
  EXPECT_TRUE(client->sent.empty());
}

TEST_F(Catalogues, TheSandboxCatalogueLoadsWhole) {
  StartSandbox();
  FetchConfig();
  // Guards the checks below: an empty catalogue would also fill the bar to 70.
  ASSERT_FALSE(GlobalRecords::gameConfig.cPreQuestionConfig.empty());
  ASSERT_TRUE(RunLoader());
  // 70 divided by the number of icons need not be exact in a float, so the sum gets a small
  // tolerance.
  EXPECT_NEAR(Total(), 70.f, 1e-3);
  // Holds only if each icon downloaded and no two entries share a cache name.
  EXPECT_EQ(ZarnGame::SpriteWWWUtil::chip_SP.size(),
            GlobalRecords::gameConfig.cPreQuestionConfig.size() + GlobalRecords::gameConfig.cCreaterConfig.size());
  for (const auto& [name, sprite] : SpriteWWWUtil::chip_SP) {
    EXPECT_GT(sprite.Width(), 0) << name;
  }
}

TEST_F(Catalogues, TemplateGridFollowsTheConfigurationSorted) {
  auto& config = GlobalRecords::gameConfig;
  // Sort keys 2, 9, 2: the 9 leads and the two equal ones come out in reverse. The icons are empty
  // because no sandbox runs here.
  config.cCreaterConfig = {Template(1, "作文", 2, ""), Template(2, "周报", 9, ""), Template(3, "诗歌", 2, "")};
  auto* grid = GridDataSourceMgr::Inst();
  grid->Init();
  EXPECT_EQ(grid->mTotalDataCount, 3);
  ASSERT_EQ(grid->TotalItemCount(), 3);
  EXPECT_EQ(grid->GetItemDataByIndex(0)->title, "周报");
  EXPECT_EQ(grid->GetItemDataByIndex(1)->title, "诗歌") << "equal keys reversed";
  EXPECT_EQ(grid->GetItemDataByIndex(2)->title, "作文");
  EXPECT_EQ(grid->GetItemDataByIndex(0)->token_limit, 800);
  EXPECT_EQ(grid->GetItemDataByIndex(-1), nullptr);
  EXPECT_EQ(grid->GetItemDataByIndex(3), nullptr);
  config.cCreaterConfig.pop_back();
  // Appending would give 3 + 2 = 5 items.
  grid->Init();
  EXPECT_EQ(grid->TotalItemCount(), 2) << "rebuilt, not appended";
}

TEST_F(Catalogues, TwoCachedLookupsOfOneNewNameDownloadOnce) {
  StartSandbox();
  std::vector<SpriteWWWUtil::Sprite> got;
  auto action = [&got](const SpriteWWWUtil::Sprite& s) { got.push_back(s); };
  // Both lookups start before any frame runs. The first holds the lock while it downloads; the
  // second, once it gets the lock, has to find the sprite in the cache.
  auto first = SpriteWWWUtil::GetWWWSprite("userinfoIcon", action, Icon("head"));
  auto second = SpriteWWWUtil::GetWWWSprite("userinfoIcon", action, Icon("head"));
  EXPECT_FALSE(second.IsDone()) << "the second waits for the lock";
  ASSERT_TRUE(RunUntil([&] { return first.IsDone() && second.IsDone(); }));
  EXPECT_EQ(client->CountTo("icons/head.png"), 1u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0]);
  EXPECT_EQ(got[0], got[1]) << "the same cached sprite";
  // A lock left held would block later lookups for good, whatever their name.
  EXPECT_FALSE(SpriteWWWUtil::s_asyncLock.Held());

  // A name once cached keeps its first image.
  auto again = SpriteWWWUtil::GetWWWSprite("userinfoIcon", action, Icon("other"));
  ASSERT_TRUE(RunUntil([&] { return again.IsDone(); }));
  // The name alone is the cache key, so a new address under a cached name is not even requested.
  EXPECT_EQ(client->CountTo("icons/other.png"), 0u);
  EXPECT_EQ(got.back(), got[0]);
}

TEST_F(Catalogues, LookupsThatCannotDownloadCallNothingAndFreeTheLock) {
  StartSandbox();
  int calls = 0;
  // Three ways to get no image: no address, a refused connection, and a server path that yields no
  // sprite.
  for (const std::string& url : {std::string(), Dead(), BaseUrl() + "v1/none"}) {
    SCOPED_TRACE(url);
    auto lookup = SpriteWWWUtil::GetWWWSprite("n", [&calls](const SpriteWWWUtil::Sprite&) { ++calls; }, url);
    ASSERT_TRUE(RunUntil([&] { return lookup.IsDone(); }));
    // A missing image is a normal end, not a failure; the caller notices it only by the callback
    // staying silent.
    EXPECT_FALSE(lookup.Failed());
    EXPECT_FALSE(SpriteWWWUtil::GetWWWSP("n"));
    EXPECT_FALSE(SpriteWWWUtil::s_asyncLock.Held());
  }
  EXPECT_EQ(calls, 0);
  auto plain = SpriteWWWUtil::GetWWWSprite("n", Dead());
  ASSERT_TRUE(RunUntil([&] { return plain.IsDone(); }));
  // The form without a callback hands back its result, which is an empty sprite here.
  EXPECT_FALSE(plain.Result());
  // A failed name is tried again later.
  auto retry = SpriteWWWUtil::GetWWWSprite("n", Icon("n"));
  ASSERT_TRUE(RunUntil([&] { return retry.IsDone(); }));
  // The failures above all used the name "n" and left nothing under it that could block this
  // download.
  EXPECT_TRUE(retry.Result());
}

}  // namespace
}  // namespace chat_test
