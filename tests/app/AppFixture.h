/*
 * Settings load first because the crypto setup reads them, and the managers come before the tip
 * listener. Tests step the engine by hand on the virtual clock, so waits cost no real time. Each
 * tip lands in two parallel lists, text and seconds, which share an index.
 */
#pragma once
// A fresh app shell for each test: its own data directory, an engine on a virtual clock,
// the shipped settings, the start-up's managers of the app and support layers, and the process state reset afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/BusListen.h"
#include "app/Global.h"
#include "app/LifeCycle.h"
#include "startup/Managers.h"
#include "support/Singletons.h"
#include "crypto/CryptoSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Files.h"
#include "support/Log.h"
#include "support/Settings.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name keep parallel runs apart; the removal below clears what a
    // run with the same name left.
    dataDir = std::filesystem::temp_directory_path() /
              ("zarn-app-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dataDir);
    platform::SetPersistentDataPath(dataDir.string());
    ASSERT_TRUE(ZarnGame::Settings::Load(std::string(ZARN_SOURCE_DIR) + "/resources/settings/defaults.json"));
    std::string error;
    ASSERT_TRUE(ZarnGame::Encryption::ApplyCryptoSettings(ZarnGame::Settings::All(), &error)) << error;
    ZarnGame::Log::SetConsole(false);
    ZarnGame::Log::IsActive(false);
    engine = std::make_unique<platform::Engine>(clock);
    ZarnGame::Managers::MakeApp();
    ZarnGame::Managers::MakeLoader();
    ZarnTest::Listen<ZarnGame::TipRequested>([this](const ZarnGame::TipRequested& tip) {
      tips.push_back(tip.text);
      tipSeconds.push_back(tip.seconds);
    });
  }

  void TearDown() override {
    // The engine goes while the managers still exist, and the folder only after the process state
    // is reset.
    engine.reset();
    ZarnGame::ResetProcessState();
    ZarnGame::Log::IsActive(false);
    std::filesystem::remove_all(dataDir);
  }

  std::filesystem::path dataDir;
  std::vector<std::string> tips;
  std::vector<float> tipSeconds;
  // Declared before the engine, so it is also destroyed after it.
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::unique_ptr<platform::Engine> engine;
};
