/*
 * Stores a connection choice on disk, reads it back, and builds the request address from a base
 * address. Each test works in the fixture's own data folder.
 */
#include <sys/stat.h>

#include <fstream>

#include "AppFixture.h"
#include "app/ConnectionChoice.h"

namespace {

using ZarnGame::ConnectionChoice;

class ConnectionChoiceTest : public AppFixture {};

TEST_F(ConnectionChoiceTest, TheChoiceWithItsKeyIsKeptForItsOwnerOnly) {
  EXPECT_EQ(ConnectionChoice::Load().server, "");  // nothing stored: the local server
  ConnectionChoice c{"http://10.0.0.2:8080/", "https://api.example/v1", "m1", "sk-secret"};
  ASSERT_TRUE(c.Save());
  struct stat st {};
  ASSERT_EQ(::stat(ConnectionChoice::Path().c_str(), &st), 0);
  // The mask drops the file type bits; 0600 leaves group and others no access to the stored key.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const ConnectionChoice back = ConnectionChoice::Load();
  EXPECT_EQ(back.server, c.server);
  EXPECT_EQ(back.upstreamUrl, c.upstreamUrl);
  EXPECT_EQ(back.model, c.model);
  EXPECT_EQ(back.apiKey, c.apiKey);
  // Opening the stream truncates the saved choice, so the old key cannot come back.
  std::ofstream(ConnectionChoice::Path()) << "not json";
  EXPECT_EQ(ConnectionChoice::Load().apiKey, "");  // unreadable reads as the defaults
}

TEST_F(ConnectionChoiceTest, BaseAddressesGetTheChatCompletionsPath) {
  struct Case {
    const char* base;
    const char* url;
  } cases[] = {
      {"https://api.openai.com/v1", "https://api.openai.com/v1/chat/completions"},
      {"https://api.openai.com/v1/", "https://api.openai.com/v1/chat/completions"},
      {"http://127.0.0.1:11434/v1/chat/completions", "http://127.0.0.1:11434/v1/chat/completions"},
  };
  // The joined path must neither double a trailing slash nor be added twice.
  for (const auto& c : cases) EXPECT_EQ(ConnectionChoice::CompletionsUrl(c.base), c.url) << c.base;
}

}  // namespace
