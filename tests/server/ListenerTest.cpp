// The listeners: connections accepted by one thread are served by several, each
// keep-alive connection by the thread it was given, and the server stops with
// connections still open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

namespace crypto = ZarnGame::Encryption;

// The plan list as the app asks for it, on a connection that stays open.
std::string PlansRequest(const Account& a) {
  const std::string key = crypto::Envelope::RequestKey(a.userid);
  const std::string json = nlohmann::json{{"verifyinfo", Harness::VerifyInfo(a)}}.dump();
  const std::string form = "C=" + FormEncode(crypto::Envelope::SealBody(json, key));
  return "POST /v1/bbc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nkey: " +
         crypto::Envelope::ScrambleKey(key) + "\r\nauthorization: " + crypto::MD5Encrypt::Md5(a.userid, a.token) +
         "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form;
}

// One 200 answer's body off a keep-alive connection; nothing when it closed or timed out.
std::optional<std::string> ReadResponse(int fd, std::string& buffer) {
  RawResponse r = NextResponse(fd, buffer);
  if (r.status != 200) return std::nullopt;
  return std::move(r.body);
}

TEST(SandboxListeners, ManyKeepAliveConnectionsAreAllServedAndMayStayOpenAtTheEnd) {
  std::optional<Harness> server(std::in_place);
  Harness& h = *server;
  const Account a = h.Register("device-listeners");
  const std::string request = PlansRequest(a);
  const std::string key = crypto::Envelope::RequestKey(a.userid);

  // More connections than listener threads, all open before the first request, so
  // every thread gets some.
  constexpr int kConnections = 40;
  constexpr int kRounds = 3;
  std::vector<int> fds;
  for (int i = 0; i < kConnections; ++i) {
    fds.push_back(ConnectLoopback(h.port()));
    ASSERT_GE(fds.back(), 0);
  }
  std::vector<std::string> buffers(kConnections);
  for (int round = 0; round < kRounds; ++round) {
    for (int fd : fds) ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    for (int i = 0; i < kConnections; ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", connection " + std::to_string(i));
      const auto body = ReadResponse(fds[i], buffers[i]);
      ASSERT_TRUE(body);
      const auto envelope = nlohmann::json::parse(crypto::Envelope::OpenBody(*body, key));
      EXPECT_EQ(envelope["code"], 0);
      EXPECT_EQ(envelope["data"]["cSubscribeConfig"].size(), 4u);
    }
  }
  // Half of them hang up; the others are still open when the harness stops the server.
  for (int i = 0; i < kConnections / 2; ++i) close(fds[i]);
  EXPECT_EQ(h.Call("bbc", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Code(), 0);
  fds.erase(fds.begin(), fds.begin() + kConnections / 2);
  server.reset();
  for (int fd : fds) {
    char c;
    EXPECT_EQ(recv(fd, &c, 1, 0), 0) << "the connection was not closed";
    close(fd);
  }
}

}  // namespace
}  // namespace sandbox_test
