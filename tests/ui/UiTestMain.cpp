// The UI tests need the application object and the window; they run on the offscreen
// platform with software rendering, so they also run where there is no display.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Window.h"
#include "tests/ui/UiTest.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!std::getenv("QT_QUICK_BACKEND")) setenv("QT_QUICK_BACKEND", "software", 1);
  testing::InitGoogleTest(&argc, argv);
  platform::ui::Application app(argc, argv, {.headless = true});
  uitest::PrepareResources();
  int rc = RUN_ALL_TESTS();
  uitest::RemoveResources();
  return rc;
}
