// The recycling list: only the items in view (and a margin) exist, each index shows its
// own content wherever the list is scrolled, and one item's change stays local.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/ListView.h"
#include "platform/ui/Text.h"
#include "tests/ui/UiTest.h"

using namespace platform::ui;

namespace {

constexpr const char* kList = R"(import QtQuick
Flickable {
  objectName: "List"; width: 1080; height: 1900; clip: true
  property list<Component> itemTemplates: [
    Component { Item { objectName: "Row"; width: 1080; height: 120
      Text { objectName: "Label"; width: 1000; font.pixelSize: 30 } } },
    Component { Item { objectName: "Tall"; width: 1080; height: 300
      Text { objectName: "Label"; width: 1000; font.pixelSize: 30 } } }
  ]
})";

class ListViewTest : public uitest::UiTest {
 protected:
  void Make(int count, std::vector<std::string>* texts = nullptr) {
    node = uitest::MakeQml(kList);
    list = ListView::Of(node);
    ASSERT_TRUE(list);
    list.InitListView(count, [this, texts](ListView& l, int index) {
      if (index < 0 || index >= l.ItemCount() || (dataCount >= 0 && index >= dataCount)) return ListItem();
      ListItem item = l.NewListViewItem(index % 7 == 3 ? "Tall" : "Row");
      if (!item.IsInitHandlerCalled()) {
        item.SetInitHandlerCalled(true);
        ++made;
      }
      std::string text = texts && index < static_cast<int>(texts->size()) ? (*texts)[index] : "Item " + std::to_string(index);
      TextElement::Of(item.node().Find("Label")).SetText(text);
      return item;
    });
  }
  // Every shown item carries its own index's text and sits right below the one before.
  void ExpectShownItemsAreTheirOwn() {
    auto shown = list.ShownItems();
    ASSERT_FALSE(shown.empty());
    for (size_t k = 0; k < shown.size(); ++k) {
      int i = shown[k].ItemIndex();
      EXPECT_EQ(TextElement::Of(shown[k].node().Find("Label")).Text(), "Item " + std::to_string(i));
      EXPECT_FLOAT_EQ(shown[k].node().SceneY(), list.ItemTop(i));
      if (k > 0) EXPECT_EQ(shown[k - 1].ItemIndex() + 1, i);
    }
  }
  Node node;
  ListView list;
  int made = 0;
  int dataCount = -1;  // indexes from here on have no item
};

TEST_F(ListViewTest, TenThousandItemsMakeOnlyTheVisibleOnes) {
  Make(10000);
  // Kept alive: 1900 units of view and 150 of margin on each side. Rows are 120 high and
  // every seventh item is 300: at most 21 fit, of which at most 20 rows and 4 tall ones.
  const int shownBound = 21, liveBound = 20 + 4 + 1;
  ScrollArea scroll = list.Scroll();
  std::vector<int> seenDown(10000, 0), seenUp(10000, 0);
  int maxLive = 0, maxShown = 0;
  auto visit = [&](std::vector<int>& seen) {
    ExpectShownItemsAreTheirOwn();
    for (const ListItem& item : list.ShownItems()) seen[item.ItemIndex()] = 1;
    maxLive = std::max(maxLive, list.LiveItemCount());
    maxShown = std::max(maxShown, list.ShownItemCount());
  };
  // Down to the end one view at a time, so every item comes into view, then back up.
  visit(seenDown);
  while (scroll.ScrollY() < scroll.ContentHeight() - scroll.ViewportHeight() - 0.5f) {
    scroll.SetScrollY(scroll.ScrollY() + scroll.ViewportHeight());
    Frames(1);
    visit(seenDown);
  }
  EXPECT_EQ(list.ShownItems().back().ItemIndex(), 9999);
  visit(seenUp);
  while (scroll.ScrollY() > 0) {
    scroll.SetScrollY(scroll.ScrollY() - scroll.ViewportHeight());
    Frames(1);
    visit(seenUp);
  }
  EXPECT_EQ(list.ShownItems().front().ItemIndex(), 0);
  EXPECT_EQ(std::count(seenDown.begin(), seenDown.end(), 1), 10000);
  EXPECT_EQ(std::count(seenUp.begin(), seenUp.end(), 1), 10000);
  EXPECT_LE(maxShown, shownBound);
  EXPECT_LE(maxLive, liveBound);
  EXPECT_EQ(made, list.LiveItemCount());
  // Every height is known now: 1429 tall items and 8571 rows.
  EXPECT_FLOAT_EQ(scroll.ContentHeight(), 1429 * 300 + 8571 * 120);
  std::printf("[ list ] 10000 items: at most %d shown and %d live, %lld provider calls\n", maxShown, maxLive,
              list.ProviderCalls());
}

TEST_F(ListViewTest, MoveToAnIndexShowsItAtTheTop) {
  Make(10000);
  list.MovePanelToItemIndex(5000, 0);
  ListItem item = list.GetShownItemByItemIndex(5000);
  ASSERT_TRUE(item);
  EXPECT_FLOAT_EQ(list.Scroll().ScrollY(), list.ItemTop(5000));
  EXPECT_EQ(TextElement::Of(item.node().Find("Label")).Text(), "Item 5000");
  list.MovePanelToItemIndex(9999, 0);  // the end cannot scroll past the bottom
  EXPECT_FLOAT_EQ(list.Scroll().ScrollY(), list.Scroll().ContentHeight() - list.Scroll().ViewportHeight());
  ExpectShownItemsAreTheirOwn();
}

TEST_F(ListViewTest, ItemSizeChangeMovesOnlyWhatFollows) {
  Make(100);
  float before2 = list.ItemTop(2), before40 = list.ItemTop(40);
  ListItem first = list.GetShownItemByItemIndex(1);
  first.node().SetSizeWithCurrentAnchors(Axis::Vertical, 500);
  list.OnItemSizeChanged(1);
  EXPECT_FLOAT_EQ(list.ItemHeight(1), 500);
  EXPECT_FLOAT_EQ(list.ItemTop(2), before2 + 380);
  EXPECT_FLOAT_EQ(list.ItemTop(40), before40 + 380);
  EXPECT_FLOAT_EQ(list.GetShownItemByItemIndex(2).node().SceneY(), before2 + 380);
}

TEST_F(ListViewTest, RefreshAsksOnlyForWhatItShows) {
  std::vector<std::string> texts;
  for (int i = 0; i < 50; ++i) texts.push_back("Item " + std::to_string(i));
  Make(50, &texts);
  long long calls = list.ProviderCalls();
  texts[2] = "changed";
  list.RefreshItemByItemIndex(2);
  EXPECT_EQ(list.ProviderCalls(), calls + 1);
  EXPECT_EQ(TextElement::Of(list.GetShownItemByItemIndex(2).node().Find("Label")).Text(), "changed");
  int shown = list.ShownItemCount();
  list.RefreshAllShownItem();
  EXPECT_EQ(list.ProviderCalls(), calls + 1 + shown);
  list.RefreshItemByItemIndex(45);  // not shown: nothing to ask
  EXPECT_EQ(list.ProviderCalls(), calls + 1 + shown);
}

TEST_F(ListViewTest, CountChangesRecycleAndAnIndexWithoutItemIsEmpty) {
  dataCount = 3;
  Make(3);
  int live = list.LiveItemCount();
  EXPECT_EQ(list.ShownItemCount(), 3);
  // One more than there are items: the provider answers nothing for it.
  list.SetListItemCount(4, false);
  EXPECT_EQ(list.ShownItemCount(), 3);
  EXPECT_FLOAT_EQ(list.ItemHeight(3), 0);
  list.SetListItemCount(1, true);
  EXPECT_EQ(list.ShownItemCount(), 1);
  EXPECT_EQ(list.LiveItemCount(), live);  // kept for reuse
  list.SetListItemCount(0);
  EXPECT_EQ(list.ShownItemCount(), 0);
  EXPECT_FLOAT_EQ(list.Scroll().ContentHeight(), 0);
}

}  // namespace
