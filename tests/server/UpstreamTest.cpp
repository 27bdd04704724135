// An OpenAI-compatible endpoint named in the configuration answers instead of the
// offline answerer. The endpoint here is a small fake on loopback.
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <mutex>
#include <thread>
#include <vector>

#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "tests/server/ServerTestSupport.h"

namespace sandbox_test {
namespace {

// Runs a QHttpServer on a thread of its own, so it can answer while the test thread is blocked in
// a Harness call. Work on the server and its responders is sent to that thread through context_,
// and the state shared with test threads is guarded by mutex_.
class FakeChatEndpoint {
 public:
  struct Seen {
    nlohmann::json body;
    std::string authorization;
  };

  FakeChatEndpoint() {
    thread_.start();
    // It has no parent because Qt refuses to move an object that has one to another thread.
    context_ = new QObject;
    context_->moveToThread(&thread_);
    // The server has to be created on the thread whose event loop will serve it. The blocking call
    // returns only after port_ is set, so Url() can be used as soon as the constructor is done.
    QMetaObject::invokeMethod(
        context_,
        [this] {
          server_ = std::make_unique<QHttpServer>();
          server_->route("/v1/chat/completions", [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
            std::lock_guard lock(mutex_);
            // With exceptions turned off, a body that is not JSON is recorded as a discarded value
            // and does not throw inside the handler.
            seen_.push_back({nlohmann::json::parse(request.body().toStdString(), nullptr, false),
                             request.value("Authorization").toStdString()});
            if (hold_) {
              // Moving the responder out of the handler leaves the request open with no answer;
              // the request is already in seen_, so a test can wait for its arrival.
              held_.push_back(std::make_shared<QHttpServerResponder>(std::move(responder)));
              return;
            }
            const auto status = static_cast<QHttpServerResponder::StatusCode>(status_);
            if (retryAfter_.empty())
              responder.write(QByteArray::fromStdString(body_), {{"Content-Type", "application/json"}}, status);
            else
              responder.write(QByteArray::fromStdString(body_),
                              {{"Content-Type", "application/json"}, {"Retry-After", QByteArray::fromStdString(retryAfter_)}},
                              status);
          });
          // Port 0 lets the system pick a free port, so tests running side by side do not collide.
          port_ = server_->listen(QHostAddress::LocalHost, 0);
        },
        Qt::BlockingQueuedConnection);
  }
  ~FakeChatEndpoint() {
    // The server and context_ are destroyed on their own thread while its event loop still runs.
    // Calling quit() first would leave this blocking call waiting for a loop that no longer takes
    // events.
    QMetaObject::invokeMethod(
        context_,
        [this] {
          server_.reset();
          delete context_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  // The answer stays in force for every later request until the next call. Held requests get the
  // status and body set at the time of Release(), not those set when they arrived.
  void Answer(int status, std::string body, std::string retryAfter = {}) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
    retryAfter_ = std::move(retryAfter);
  }
  // Held answers wait until Release().
  void Hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
  }
  void Release() {
    // The lock is taken inside the lambda, not by the caller. A caller holding mutex_ across this
    // blocking call would deadlock, since the server thread needs the same mutex.
    QMetaObject::invokeMethod(
        context_,
        [this] {
          std::lock_guard lock(mutex_);
          for (auto& r : held_) r->write(QByteArray::fromStdString(body_), QByteArray("application/json"),
                                         static_cast<QHttpServerResponder::StatusCode>(status_));
          held_.clear();
          hold_ = false;
        },
        Qt::BlockingQueuedConnection);
  }
  std::vector<Seen> SeenRequests() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can go through it while the server thread goes on adding
    // requests.
    return seen_;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/chat/completions"; }

 private:
  QThread thread_;
  QObject* context_ = nullptr;
  std::unique_ptr<QHttpServer> server_;
  int port_ = 0;
  // Guards the members below it. port_ needs no lock, as it is written once before the constructor
  // returns.
  std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::string retryAfter_;
  std::vector<Seen> seen_;
  bool hold_ = false;
  std::vector<std::shared_ptr<QHttpServerResponder>> held_;
};

std::string Completion(const std::string& content, const std::string& finish) {
  // The extra level of braces around the choice makes "choices" an array holding one object.
  return nlohmann::json{{"id", "c1"},
                        {"choices", {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}},
                                      {"finish_reason", finish}}}}}
      .dump();
}

TEST(SandboxUpstream, AnswersComeFromTheConfiguredEndpoint) {
  FakeChatEndpoint fake;
  // The configuration carries only the name of this variable, so the key is put in the environment
  // before the Harness is built.
  setenv("ZARN_TEST_UPSTREAM_KEY", "sk-test-123", 1);
  Harness h(nlohmann::json{{"upstream",
              {{"url", fake.Url()}, {"model", "demo-model"}, {"api_key_env", "ZARN_TEST_UPSTREAM_KEY"},
               {"system_prompt", "你是助手。"}}},
             {"allowance", {{"free_questions", 10}}}});
  const Account a = h.Register("device-upstream");

  // The cases share one account and run in order, so questionsLeft is a running count: from 10
  // free questions, three answers leave 9, 8 and 7, and the six failures after them keep it at 7.
  struct Case {
    const char* what;
    int status;
    std::string body;
    int code;             // 0: an answer record; else the error envelope's code
    const char* expected; // the answer as it travels (line breaks as backslash + n), or the error's text
    const char* reason;
    int questionsLeft;    // after the call: a failed call spends nothing
  } cases[] = {
      {"stopped", 200, Completion("第一行\n第二行", "stop"), 0, "第一行\\n第二行", "stop", 9},
      {"cut for length", 200, Completion("很长的回答", "length"), 0, "很长的回答", "length", 8},
      {"other reasons count as stopped", 200, Completion("好的", "content_filter"), 0, "好的", "stop", 7},
      {"refused key", 401, R"({"error":{"message":"Incorrect API key"}})", 5100,
       "模型服务拒绝了 API 密钥（HTTP 401），请在设置中检查密钥", "", 7},
      {"rate limit", 429, R"({"error":{"message":"slow down"}})", 5100, "模型服务请求过于频繁，请 17 秒后再试", "", 7},
      {"model error", 404, R"({"error":{"message":"The model `demo-model` does not exist"}})", 5100,
       "模型出错（HTTP 404）：The model `demo-model` does not exist", "", 7},
      {"server error", 500, "{\"error\":\"boom\"}", 5100, "模型出错（HTTP 500）：boom", "", 7},
      {"not JSON", 200, "garbage", 5100, "模型出错（回答无法读取）", "", 7},
      {"no choices", 200, "{\"choices\":[]}", 5100, "模型出错（回答无法读取）", "", 7},
  };
  int asked = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the 429 case sends Retry-After; its 17 must come back as the number of seconds in the
    // expected text.
    fake.Answer(c.status, c.body, c.status == 429 ? "17" : "");
    // Each question gets its own PreAnswer, since a slot can be used only once.
    const Slot slot = PreAnswer(h, a, "Up0001");
    const ApiReply r = Ask(h, a, slot, Context({{"user", "前一个问题"}, {"assistant", "前一个回答"}, {"user", "继续"}}));
    ++asked;
    ASSERT_EQ(r.Code(), c.code) << r.Msg();
    if (c.code == 0) {
      EXPECT_EQ(r.Data()["success"], 1);
      EXPECT_EQ(r.Data()["reason"], c.reason);
      EXPECT_EQ(r.Data()["answer"], c.expected);
    } else {
      EXPECT_EQ(r.Msg(), c.expected);
    }
    // Asks the server afresh after each case, so a failure that spent a question shows up under
    // the case that caused it.
    EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Data()["subscribe_daily_num"], c.questionsLeft);
  }
  const auto seen = fake.SeenRequests();
  // One upstream call for each question also shows that failures such as 429 and 500 are not
  // retried.
  ASSERT_EQ(seen.size(), static_cast<size_t>(asked));
  EXPECT_EQ(seen[0].authorization, "Bearer sk-test-123");
  EXPECT_EQ(seen[0].body["model"], "demo-model");
  // The app's entries, one key each, must arrive as role and content pairs in the same order, with
  // the configured system prompt in front.
  EXPECT_EQ(seen[0].body["messages"], nlohmann::json::parse(R"([
    {"role":"system","content":"你是助手。"},
    {"role":"user","content":"前一个问题"},
    {"role":"assistant","content":"前一个回答"},
    {"role":"user","content":"继续"}])"));
}

TEST(SandboxUpstream, UnreachableEndpointGivesAFailedAnswer) {
  // Nothing is expected to listen on port 1 of loopback, so the connection fails without a fake
  // endpoint.
  Harness h(nlohmann::json{{"upstream", {{"url", "http://127.0.0.1:1/v1/chat/completions"}, {"model", "m"}}}});
  const Account a = h.Register("device-upstream-down");
  const Slot slot = PreAnswer(h, a, "Up0002");
  const ApiReply r = Ask(h, a, slot, Context({{"user", "你好"}}));
  EXPECT_EQ(r.Code(), 5100);
  EXPECT_EQ(r.Msg(), "无法连接模型服务，请检查设置中的模型地址和网络");
  // No allowance is configured here, so 5 is the default number of free questions, left whole by
  // the failed call.
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Data()["subscribe_daily_num"], 5);
}

// Connections land on different listener threads while the upstream answers on its own:
// every answer must reach the connection that asked, sealed under that user's key.
TEST(SandboxUpstream, ManyClientsAtOnceEachGetTheirOwnAnswer) {
  FakeChatEndpoint fake;
  fake.Answer(200, Completion("同时的回答", "stop"));
  Harness h(nlohmann::json{{"upstream", {{"url", fake.Url()}, {"model", "m"}}}});
  constexpr int kClients = 12;
  std::vector<Account> accounts;
  // Accounts are registered one after another before any thread starts; the threads then only read
  // their own entry.
  for (int i = 0; i < kClients; ++i) accounts.push_back(h.Register("device-many-" + std::to_string(i)));
  // Sized in advance so that each thread writes its own element; no lock is needed, and nothing
  // reallocates under a running thread.
  std::vector<ApiReply> replies(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      const Slot slot = PreAnswer(h, accounts[i], "Many" + std::to_string(i));
      replies[i] = Ask(h, accounts[i], slot, Context({{"user", "你好"}}));
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kClients; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(replies[i].Code(), 0) << replies[i].Msg();
    EXPECT_EQ(replies[i].Data()["success"], 1);
    EXPECT_EQ(replies[i].Data()["answer"], "同时的回答");
    // A count of 1 for each account shows that no answer was charged twice or to another client.
    EXPECT_EQ(replies[i].Data()["DailyQaCount"], 1);
  }
  EXPECT_EQ(fake.SeenRequests().size(), static_cast<size_t>(kClients));
}

// Sends a request and hangs up without waiting for the answer.
void SendAndHangUp(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // MSG_NOSIGNAL turns a write to a closed connection into an error result, where the default
  // SIGPIPE would end the whole test program. The size check demands that one send takes the
  // entire request.
  ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  close(fd);
}

TEST(SandboxUpstream, ClientThatLeavesBeforeTheAnswerDoesNotHurt) {
  FakeChatEndpoint fake;
  fake.Answer(200, Completion("迟到的回答", "stop"));
  // Held before the question is sent, so the upstream cannot answer until the client has closed
  // its connection.
  fake.Hold();
  Harness h(nlohmann::json{{"upstream", {{"url", fake.Url()}, {"model", "m"}}}});
  const Account a = h.Register("device-upstream-leave");
  const Slot slot = PreAnswer(h, a, "Up0003");
  // The same request the harness would send, on a connection that closes at once.
  const std::string key = ZarnGame::Encryption::Envelope::RequestKey(a.userid);
  // Built by hand because the harness call would wait for the reply. The sealed JSON is
  // form-encoded as field C, and the same key travels scrambled in the header below.
  const std::string body =
      "C=" + FormEncode(ZarnGame::Encryption::Envelope::SealBody(
                 nlohmann::json{{"verifyinfo", Harness::VerifyInfo(a)}, {"question", Context({{"user", "你好"}})},
                                {"chat_user", slot.chatUser}, {"chatId", slot.chatId}, {"skey", slot.skey}}
                     .dump(),
                 key));
  // Content-Length is the byte size of the encoded body, and the empty line ends the headers; the
  // server depends on both to know when the request is complete.
  const std::string request = "POST /v1/VEQ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "key: " + ZarnGame::Encryption::Envelope::ScrambleKey(key) +
                              "\r\nauthorization: " + ZarnGame::Encryption::MD5Encrypt::Md5(a.userid, a.token) +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  SendAndHangUp(h.port(), request);
  // Wait (bounded) until the upstream has the call, then let it answer into the closed connection.
  for (int i = 0; i < 2000 && fake.SeenRequests().empty(); ++i) QThread::msleep(1);
  // The wait above gives up after 2000 sleeps of 1 ms, at least two seconds, so a call that never
  // arrives fails here and does not hang the test.
  ASSERT_EQ(fake.SeenRequests().size(), 1u);
  fake.Release();
  // Still serving, and the answered question counted.
  for (int i = 0; i < 2000; ++i) {
    // Release() returns once the fake has written its answer, but the server handles it later on
    // its own, so the count is polled. The default of 0 keeps the loop going if the field is
    // absent.
    if (h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Data().value("DailyQaCount", 0) == 1) break;
    QThread::msleep(1);
  }
  EXPECT_EQ(h.Call("DSA", {{"verifyinfo", Harness::VerifyInfo(a)}}, a).Data()["DailyQaCount"], 1);
}

// Without an endpoint, the server the app starts for itself says so once a conversation.
TEST(SandboxUpstream, OfflineAnswersTellTheyAreDemonstrationsOnceAConversation) {
  // Only the opening of the notice, so the checks do not depend on the rest of its wording.
  const std::string notice = "（这是演示回答：";
  for (const bool tell : {true, false}) {
    SCOPED_TRACE(tell ? "told" : "as before");
    // A new Harness for each setting, so conversations from the first round cannot affect the
    // second.
    Harness h(nlohmann::json{{"answer", {{"demo_notice", tell}}}});
    const Account a = h.Register(tell ? "device-demo-told" : "device-demo-quiet");
    std::vector<std::string> answers;
    // The first chat is asked twice and then another one once: with the notice on, the answers
    // should be told, not told, told; with it off, none is.
    for (const char* chat : {"Demo001", "Demo001", "Demo002"}) {
      const ApiReply r = Ask(h, a, PreAnswer(h, a, chat), Context({{"user", "你好"}}));
      ASSERT_EQ(r.Code(), 0) << r.Msg();
      answers.push_back(r.Data()["answer"].get<std::string>());
    }
    // rfind with position 0 can match only at the start, so this tests that the answer begins with
    // the notice.
    EXPECT_EQ(answers[0].rfind(notice, 0) == 0, tell);
    EXPECT_EQ(answers[1].find(notice), std::string::npos);  // the same conversation goes on
    EXPECT_EQ(answers[2].rfind(notice, 0) == 0, tell);      // a new one is told again
  }
}

}  // namespace
}  // namespace sandbox_test
