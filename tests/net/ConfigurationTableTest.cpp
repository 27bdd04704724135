#include <fstream>

#include "net/ReadConfigurationTable.h"
#include "tests/app/AppFixture.h"
#include "crypto/DESEncryption.h"
#include "support/LoadManager.h"

using namespace ZarnGame;
namespace fs = std::filesystem;

namespace {

class ConfigurationTableTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // A sibling of the data directory, named after it, so it is as unique per test as that
    // directory is.
    resources = dataDir.parent_path() / (dataDir.filename().string() + "-res");
    fs::create_directories(resources);
    platform::SetResourceRoot(resources.string());
  }
  void TearDown() override {
    // The root moves back to the real resources before the directory it pointed at is deleted.
    platform::SetResourceRoot(ZARN_RESOURCE_DIR);
    fs::remove_all(resources);
    AppFixture::TearDown();
  }
  void Ship(const std::string& name, const std::string& text) { std::ofstream(resources / (name + ".txt")) << text; }
  fs::path resources;
};

TEST_F(ConfigurationTableTest, ReadsATableUnderItsOwnKeyAndRefusesTheWrongOne) {
  using ZarnGame::Encryption::DESEncryption;
  Ship("Simulation_Pop",
       DESEncryption::DESEncrypt(R"({"popUpContent":{"title":"网络"}})", Settings::Text("/table_des_key"), true) + "\n");
  auto table = ReadConfigurationTable::ConfigurationTable2Json("Simulation_Pop", true);
  ASSERT_TRUE(table);
  EXPECT_EQ((*table)["popUpContent"]["title"], "网络");
  EXPECT_FALSE(ReadConfigurationTable::ConfigurationTable2Json("Simulation_Pop", false));  // the local key
  EXPECT_FALSE(ReadConfigurationTable::ConfigurationTable2Json("Missing", true));
  Ship("NotJson", DESEncryption::DESEncrypt("not json", Settings::Text("/table_des_key"), true));
  EXPECT_FALSE(ReadConfigurationTable::ConfigurationTable2Json("NotJson", true));
}

}  // namespace
