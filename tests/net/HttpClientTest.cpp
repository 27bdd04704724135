// The platform's HTTP client on its own: GETs of text, bytes and pictures, downloads with
// progress, headers, the error flags with their texts, and POSTs that reach the server at
// most once however the connection ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <fstream>
#include <optional>
#include <sstream>

#include "NetFixture.h"
#include "platform/net/HttpClient.h"

using ::testing::HasSubstr;

namespace zarn_test {
namespace {

// The free functions of platform::net take no client argument, so the fixture's recording client
// is installed as the process-wide one for the length of each test.
class HttpClientTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    platform::net::SetHttp(client);
  }
  void TearDown() override {
    // Uninstalled first, because NetFixture::TearDown gives up its client and the global must not
    // outlast it.
    platform::net::SetHttp(nullptr);
    NetFixture::TearDown();
  }
  // Turns a task into a plain value by driving frames until it is done. The limit of 10 is frame
  // time, not wall time: the fixture's I/O pump holds a frame while replies are under way, so a
  // slow reply uses up few frames.
  template <class T>
  T Await(platform::Task<T> task) {
    EXPECT_TRUE(RunUntil([&] { return task.IsDone(); }, 10));
    return task.Result();
  }
  // Encodes a real picture in memory, so a test knows both its size and the exact bytes that the
  // client should hand back.
  static std::string Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(HttpClientTest, GetsTextAndBytesWithTheirHeaders) {
  server->SetHandler([](const ReceivedRequest& r) {
    // The length is given because the text starts with a NUL: built from the bare literal, the
    // string would be empty. The 0xFF byte is not valid UTF-8, so a body passed through a text
    // conversion would not compare equal below.
    if (r.path == "/bytes") return Reply::Text(std::string("\0\1\2\xFF", 4));
    return Reply::Text("你好 " + (r.Header("x-probe") ? *r.Header("x-probe") : std::string("-")));
  });
  auto text = Await(platform::net::GetAsync(server->BaseUrl() + "text", {{"X-Probe", "42"}}));
  EXPECT_TRUE(text.Ok());
  EXPECT_EQ(text.status, 200);
  EXPECT_EQ(text.body, "你好 42");
  // The two lookups spell the name differently, which pins header lookup as case-insensitive.
  ASSERT_NE(text.Header("Content-Type"), nullptr);
  EXPECT_THAT(*text.Header("content-type"), HasSubstr("text/plain"));

  auto bytes = Await(platform::net::GetAsync(server->BaseUrl() + "bytes"));
  EXPECT_EQ(bytes.body, std::string("\0\1\2\xFF", 4));
  EXPECT_EQ(server->Requests()[0].method, "GET");
}

TEST_F(HttpClientTest, ErrorsAreFlaggedWithTheirTexts) {
  server->SetHandler([](const ReceivedRequest&) { return Reply::Text("gone", 404); });
  auto missing = Await(platform::net::GetAsync(server->BaseUrl() + "x"));
  // An HTTP error is still an answer: status and body are kept, and only httpError is set. When no
  // answer came at all, networkError is set instead and the status stays 0.
  EXPECT_TRUE(missing.httpError);
  EXPECT_FALSE(missing.networkError);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.error, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(missing.body, "gone");

  auto refused = Await(platform::net::GetAsync(TestServer::DeadUrl() + "x"));
  EXPECT_TRUE(refused.networkError);
  EXPECT_FALSE(refused.httpError);
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());

  // A URL that cannot be requested still has to complete the task with an error; if it did not,
  // Await would run out of time.
  auto invalid = Await(platform::net::GetAsync("nonsense://"));
  EXPECT_TRUE(invalid.networkError);
}

TEST_F(HttpClientTest, PicturesAreDecodedAndOtherBytesAreNot) {
  const std::string png = Png(3, 2);
  server->SetHandler(
      [png](const ReceivedRequest& r) { return Reply::Text(r.path == "/a.png" ? png : "not a picture"); });
  auto picture = Await(platform::net::GetImageAsync(server->BaseUrl() + "a.png"));
  ASSERT_TRUE(picture.image.has_value());
  EXPECT_EQ(picture.image->width, 3);
  EXPECT_EQ(picture.image->height, 2);
  // The original encoded bytes are kept beside the decoded size, not a re-encoded copy.
  EXPECT_EQ(picture.image->bytes, png);
  // Decoding is judged apart from the transfer: the request itself succeeds with 200, and just the
  // image is empty.
  auto text = Await(platform::net::GetImageAsync(server->BaseUrl() + "b.png"));
  EXPECT_TRUE(text.response.Ok());
  EXPECT_FALSE(text.image.has_value());
}

TEST_F(HttpClientTest, DownloadsReportProgressAndReplaceTheFileOnlyOnSuccess) {
  const std::string payload(300000, 'z');
  server->SetHandler([payload](const ReceivedRequest& r) {
    return r.path == "/app.apk" ? Reply::Text(payload) : Reply::Text("", 500);
  });
  const auto target = dataDir / "update.apk";
  std::filesystem::create_directories(dataDir);
  // Old content is put in place so that the test shows a replacement, not merely a file being
  // created.
  std::ofstream(target) << "old";
  int64_t lastReceived = 0, lastTotal = 0;
  auto ok = Await(platform::net::DownloadAsync(server->BaseUrl() + "app.apk", target.string(),
                                               [&](int64_t received, int64_t total) {
                                                 // Progress may repeat a value but may not go back,
                                                 // and the last report must be 300000 of 300000.
                                                 EXPECT_GE(received, lastReceived);
                                                 lastReceived = received;
                                                 lastTotal = total;
                                               }));
  EXPECT_TRUE(ok.Ok());
  EXPECT_EQ(lastReceived, static_cast<int64_t>(payload.size()));
  EXPECT_EQ(lastTotal, static_cast<int64_t>(payload.size()));
  EXPECT_EQ(ReadFile(target), payload);

  // The handler answers any other path with 500. The target must then keep its earlier text, and
  // no ".part" file may be left beside it.
  std::ofstream(target, std::ios::trunc) << "kept";
  auto failed = Await(platform::net::DownloadAsync(server->BaseUrl() + "missing.apk", target.string()));
  EXPECT_TRUE(failed.httpError);
  EXPECT_EQ(ReadFile(target), "kept");
  EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
}

TEST_F(HttpClientTest, AResumableDownloadGoesOnFromWhatACutLeft) {
  const std::string payload = [] {
    std::string p(300000, '\0');
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>('a' + i % 26);
    return p;
  }();
  bool honourRange = true;
  server->SetHandler([&](const ReceivedRequest& r) {
    const std::string* range = r.Header("range");
    if (!range) {
      Reply cut = Reply::Text(payload);
      cut.cutAfter = 100000;
      return cut;
    }
    if (!honourRange) return Reply::Text(payload);  // a server without ranges sends it all
    Reply rest = Reply::Text(payload.substr(100000), 206);
    rest.headers.push_back({"Content-Range", "bytes 100000-299999/300000"});
    return rest;
  });
  std::filesystem::create_directories(dataDir);
  const std::string target = (dataDir / "update.apk").string();
  auto download = [&](std::vector<std::pair<int64_t, int64_t>>* seen) {
    platform::net::HttpRequest request = platform::net::Get(server->BaseUrl() + "app.apk");
    request.resume = true;
    platform::Completion<platform::net::HttpResponse> done;
    client->Download(
        request, target, [done](platform::net::HttpResponse r) mutable { done.Set(std::move(r)); },
        [seen](int64_t got, int64_t total) {
          if (seen) seen->push_back({got, total});
        });
    return Await([](platform::Completion<platform::net::HttpResponse> d) -> platform::Task<platform::net::HttpResponse> {
      co_return co_await d;
    }(done));
  };

  for (const bool ranges : {true, false}) {
    SCOPED_TRACE(ranges ? "the server resumes" : "the server sends it all again");
    honourRange = ranges;
    std::filesystem::remove(target);
    const size_t before = server->Requests().size();
    const platform::net::HttpResponse cut = download(nullptr);
    EXPECT_TRUE(cut.networkError);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(platform::net::PartialPath(target)), 100000u) << "what came is kept";

    std::vector<std::pair<int64_t, int64_t>> seen;
    const platform::net::HttpResponse whole = download(&seen);
    ASSERT_TRUE(whole.Ok()) << whole.error;
    ASSERT_EQ(server->Requests().size(), before + 2);
    const std::string* asked = server->Requests().back().Header("range");
    ASSERT_TRUE(asked);
    EXPECT_EQ(*asked, "bytes=100000-");
    EXPECT_EQ(whole.resumedFrom, ranges ? 100000 : 0);
    EXPECT_EQ(ReadFile(target), payload);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::pair<int64_t, int64_t>{300000, 300000})) << "progress counts the whole file";
    EXPECT_FALSE(std::filesystem::exists(platform::net::PartialPath(target)));
  }
}

TEST_F(HttpClientTest, AFormPostCarriesItsFieldsEscaped) {
  server->SetHandler([](const ReceivedRequest&) { return Reply::Text("ok"); });
  auto r = Await(platform::net::PostFormAsync(server->BaseUrl() + "form", {{"C", "a+b=c&d 中"}}));
  EXPECT_TRUE(r.Ok());
  const auto& got = server->Requests()[0];
  EXPECT_EQ(got.method, "POST");
  // Traced by character: "+" becomes %2B, "=" becomes %3D, "&" becomes %26, the space becomes "+",
  // and 中 becomes its three UTF-8 bytes E4 B8 AD. An unescaped "&" would have split the field in
  // two.
  EXPECT_EQ(got.body, "C=a%2Bb%3Dc%26d+%E4%B8%AD");
  EXPECT_EQ(got.form.at("C"), "a+b=c&d 中");
}

TEST_F(HttpClientTest, AbortedRequestsNeverCallBack) {
  server->SetHandler([](const ReceivedRequest&) {
    Reply r;
    r.hang = true;
    return r;
  });
  bool called = false;
  // The callback form is used here because the test needs to see whether the callback runs at all.
  client->Send(platform::net::Get(server->BaseUrl() + "slow"), [&](platform::net::HttpResponse) { called = true; });
  // Let it reach the server (the engine's pump would wait for the answer that never comes).
  QEventLoop loop;
  QTimer poll, guard;
  // The loop ends as soon as the server has seen the request, checked every 5 ms, or after 5
  // seconds of real time. The assertion after the loop tells the two endings apart.
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!server->Requests().empty()) loop.quit();
  });
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(5);
  guard.start(5000);
  loop.exec();
  ASSERT_EQ(server->Requests().size(), 1u);
  client->AbortAll();
  // Gives a late callback frames in which to show itself. The pump does not block here, since
  // nothing is in flight after the abort.
  RunFor(0.1);
  EXPECT_FALSE(called);
  EXPECT_EQ(client->InFlight(), 0u);
}

// The server answers the first request on a connection and keeps it open, then drops the
// connection when the next request arrives on it, as a server closing an idle kept-alive
// connection does. Every arrival is counted, a repeated one too.
class DroppedConnectionTest : public HttpClientTest {
 protected:
  void SetUp() override {
    HttpClientTest::SetUp();
    DropAfterWarming(*server);
  }
  // Takes the server as a parameter so that a test which replaces the fixture's server can set up
  // the new one in the same way.
  static void DropAfterWarming(TestServer& s) {
    s.SetHandler([](const ReceivedRequest& r) {
      Reply reply = Reply::Text("warm");
      if (r.path == "/warm") reply.keepAlive = true;
      else reply.drop = true;
      return reply;
    });
  }
  // Sends a request the caller has built itself, which allows fields such as sentOnce to be set.
  // If no answer comes within 30 seconds of frame time, the check fails and a default response is
  // returned, so the caller can go on.
  platform::net::HttpResponse SendAndWait(platform::net::HttpRequest request) {
    std::optional<platform::net::HttpResponse> got;
    client->Send(std::move(request), [&](platform::net::HttpResponse r) { got = std::move(r); });
    EXPECT_TRUE(RunUntil([&] { return got.has_value(); }, 30));
    return got.value_or(platform::net::HttpResponse{});
  }
  int Arrivals(const std::string& path) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& r : server->Requests()) n += r.path == path;
    return n;
  }
};

// Runs the four pairings of sentOnce and connection state. A kept-alive connection that dies under
// a request is where an HTTP stack may quietly resend, so both kinds of POST are tried on it.
TEST_F(DroppedConnectionTest, APostIsNeverSentAgainBelowTheCaller) {
  for (const bool sentOnce : {false, true}) {
    for (const bool warm : {true, false}) {
      SCOPED_TRACE(std::string(sentOnce ? "sent once" : "repeatable") + (warm ? ", kept-alive connection" : ", fresh"));
      server = std::make_unique<TestServer>();  // a new port: no connection to it is open yet
      DropAfterWarming(*server);
      // The warming GET leaves an open connection to this server that the POST could be put on.
      if (warm) ASSERT_TRUE(SendAndWait(platform::net::Get(server->BaseUrl() + "warm")).Ok());
      auto post = platform::net::FormPost(server->BaseUrl() + "post", {{"C", "body"}});
      post.sentOnce = sentOnce;
      const auto r = SendAndWait(std::move(post));
      EXPECT_TRUE(r.networkError);
      EXPECT_FALSE(r.error.empty());
      // One arrival means that the POST did reach the server and was not repeated after the drop.
      // Any retry is left to the caller, who sees networkError.
      EXPECT_EQ(Arrivals("/post"), 1);
    }
  }
}

TEST_F(DroppedConnectionTest, ACallSentOnceGoesOutOnAConnectionOfItsOwn) {
  ASSERT_TRUE(SendAndWait(platform::net::Get(server->BaseUrl() + "warm")).Ok());
  ASSERT_EQ(server->Connections(), 1);
  // Same server and port, so the warmed connection stays available while the POST now gets a
  // proper answer.
  server->SetHandler([](const ReceivedRequest&) { return Reply::Text("answer"); });
  auto post = platform::net::FormPost(server->BaseUrl() + "answer", {{"C", "body"}});
  post.sentOnce = true;
  const auto r = SendAndWait(std::move(post));
  EXPECT_TRUE(r.Ok());
  EXPECT_EQ(r.body, "answer");
  // The POST opened a second connection although the first was still usable. With "Connection:
  // close" the new one is not kept for later requests either.
  EXPECT_EQ(server->Connections(), 2);
  ASSERT_EQ(server->Requests().size(), 2u);
  const auto* connection = server->Requests()[1].Header("connection");
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(*connection, "close");
  EXPECT_EQ(server->Requests()[1].form.at("C"), "body");
}

}  // namespace
}  // namespace zarn_test
