#pragma once
// A small HTTP/1.1 server on the loopback interface, inside the test process: it records
// every request as it arrives (a request sent twice is recorded twice) and answers with
// what the test's handler says. Served by the same Qt
// event loop as the client, so the engine's I/O pump drives both.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;

namespace zarn_test {

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::map<std::string, std::string> form;  // the decoded form fields of the body
  const std::string* Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? nullptr : &it->second;
  }
};

struct Reply {
  int status = 200;
  std::string body;
  bool hang = false;       // never answer
  bool drop = false;       // close the connection without an answer
  bool keepAlive = false;  // answer and keep the connection open for the next request
  long long cutAfter = -1; // close the connection after this many bytes of the body (-1: never)
  std::vector<std::pair<std::string, std::string>> headers;
  static Reply Text(std::string body, int status = 200) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
};

// The form fields of an application/x-www-form-urlencoded body.
std::map<std::string, std::string> DecodeForm(const std::string& body);

class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // "http://127.0.0.1:PORT/"
  std::string BaseUrl() const;
  void SetHandler(std::function<Reply(const ReceivedRequest&)> handler) { handler_ = std::move(handler); }
  const std::vector<ReceivedRequest>& Requests() const { return requests_; }
  // The connections accepted so far.
  int Connections() const { return connections_; }
  // Stops listening: later connections are refused.
  void Close();

  // A loopback address where nothing listens.
  static std::string DeadUrl();

 private:
  struct Connection;
  void Serve(Connection& c);

  std::unique_ptr<QTcpServer> server_;
  int port_ = 0;
  std::function<Reply(const ReceivedRequest&)> handler_;
  std::vector<ReceivedRequest> requests_;
  int connections_ = 0;
};

}  // namespace zarn_test
