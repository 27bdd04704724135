// Applies the project's cipher settings once per test process, as every program does at start.
#include "tests/crypto/CryptoTestSupport.h"

namespace {

class CryptoEnvironment : public testing::Environment {
 public:
  void SetUp() override { crypto_test::ApplyDefaults(); }
};

[[maybe_unused]] testing::Environment* const g_environment =
    testing::AddGlobalTestEnvironment(new CryptoEnvironment);

}  // namespace
