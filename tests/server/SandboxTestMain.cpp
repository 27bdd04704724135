// The sandbox tests run a Qt event loop (the sandbox's thread), so they bring their own main.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  // One zone for every run: local midnight is the same instant for the tests and the sandbox.
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
