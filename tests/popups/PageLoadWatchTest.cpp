// A page load without progress for 15 s counts as stalled; any progress, an end of the
// load or a new load starts the count again.
#include <gtest/gtest.h>

#include "popups/PageLoadWatch.h"

using ZarnGame::PageLoadWatch;

TEST(PageLoadWatch, FifteenSecondsWithoutProgressIsAStall) {
  PageLoadWatch watch;
  watch.Start(100);
  EXPECT_FALSE(watch.Update(100, true, 0));
  EXPECT_FALSE(watch.Update(114.9, true, 0));
  EXPECT_TRUE(watch.Update(115, true, 0));
  EXPECT_TRUE(watch.Update(116, false, 0)) << "stays stalled until the next load";
  watch.Start(200);
  EXPECT_FALSE(watch.Stalled());
  EXPECT_FALSE(watch.Update(214, true, 0.1));
}

TEST(PageLoadWatch, ProgressOrAnEndStartsTheCountAgain) {
  PageLoadWatch watch;
  watch.Start(0);
  watch.Update(0, true, 0.1);
  EXPECT_FALSE(watch.Update(10, true, 0.3)) << "progress";
  EXPECT_FALSE(watch.Update(24, true, 0.3));
  EXPECT_TRUE(watch.Update(25, true, 0.3));

  PageLoadWatch loaded;
  loaded.Start(0);
  EXPECT_FALSE(loaded.Update(0, true, 0.5));
  EXPECT_FALSE(loaded.Update(5, false, 1)) << "loaded";
  EXPECT_FALSE(loaded.Update(60, false, 1)) << "a loaded page never stalls";
  EXPECT_FALSE(loaded.Update(61, true, 0)) << "a load started inside the page";
  EXPECT_FALSE(loaded.Update(75, true, 0));
  EXPECT_TRUE(loaded.Update(76, true, 0));
}
