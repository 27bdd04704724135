/*
 * Runs a one-process HTTP/1.1 server on a loopback port for tests. Each accepted socket gets its
 * own buffer, and every arrival of bytes appends to it and retries the parse, so a request split
 * over several reads is handled once it is complete. A complete request is recorded first, then
 * passed to the handler, whose reply decides whether the socket is answered, left silent, aborted
 * or kept for another request. All of it runs from Qt signals, so nothing happens unless an event
 * loop is turning.
 */
#include "TestServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace zarn_test {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A '%' without two hex digits after it is kept as it stands: "a+b%2" gives "a b%2".
std::string UrlDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // For "%2B" this is 2 * 16 + 11 = 43, the character '+'.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

std::map<std::string, std::string> DecodeForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  size_t pos = 0;
  while (pos <= body.size() && !body.empty()) {
    size_t amp = body.find('&', pos);
    std::string pair = body.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    size_t eq = pair.find('=');
    // Splitting comes before decoding, so an escaped '&' or '=' stays inside its name or value. A
    // pair without '=' is dropped, and a repeated name keeps its last value.
    if (eq != std::string::npos) fields[UrlDecode(pair.substr(0, eq))] = UrlDecode(pair.substr(eq + 1));
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return fields;
}

struct TestServer::Connection {
  QTcpSocket* socket = nullptr;
  std::string buffer;
  bool answered = false;
};

TestServer::TestServer() : server_(std::make_unique<QTcpServer>()) {
  // Port 0 lets the system pick a free port, which is read back for BaseUrl().
  server_->listen(QHostAddress::LocalHost, 0);
  port_ = server_->serverPort();
  QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      ++connections_;
      auto connection = std::make_shared<Connection>();
      connection->socket = socket;
      // The lambda shares ownership of the connection state, which therefore lives as long as the
      // socket's signal connection.
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, connection] {
        connection->buffer += connection->socket->readAll().toStdString();
        Serve(*connection);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

TestServer::~TestServer() { Close(); }

std::string TestServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void TestServer::Close() {
  if (server_->isListening()) server_->close();
}

std::string TestServer::DeadUrl() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const int port = probe.serverPort();
  probe.close();
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

void TestServer::Serve(Connection& c) {
  if (c.answered) return;
  const size_t headerEnd = c.buffer.find("\r\n\r\n");
  // The header block is still incomplete; the next readyRead parses again from the start of the
  // buffer.
  if (headerEnd == std::string::npos) return;
  ReceivedRequest request;
  const std::string head = c.buffer.substr(0, headerEnd);
  size_t lineEnd = head.find("\r\n");
  const std::string requestLine = head.substr(0, lineEnd);
  const size_t sp1 = requestLine.find(' ');
  const size_t sp2 = requestLine.find(' ', sp1 + 1);
  request.method = requestLine.substr(0, sp1);
  request.path = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(pos, end - pos);
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      request.headers[Lower(line.substr(0, colon))] = line.substr(v);
    }
    pos = end + 2;
  }
  size_t length = 0;
  if (auto* cl = request.Header("content-length")) length = std::stoul(*cl);
  // Nothing is recorded until the whole body is here: with headerEnd 100 and length 20, the buffer
  // must hold 124 bytes.
  if (c.buffer.size() < headerEnd + 4 + length) return;
  request.body = c.buffer.substr(headerEnd + 4, length);
  request.form = DecodeForm(request.body);
  // Set before the reply is chosen, so after a hang later bytes on this socket are ignored.
  c.answered = true;
  requests_.push_back(request);

  Reply reply = handler_ ? handler_(requests_.back()) : Reply::Text("", 404);
  if (reply.hang) return;
  if (reply.drop) {
    c.socket->abort();
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + "\r\n";
  out += "Content-Type: text/plain; charset=utf-8\r\n";
  // Counts the full body even when cutAfter shortens it: 10 bytes cut after 4 still announce 10,
  // so the client sees a broken transfer.
  out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  out += reply.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  out += reply.cutAfter >= 0 ? reply.body.substr(0, static_cast<size_t>(reply.cutAfter)) : reply.body;
  c.socket->write(out.data(), static_cast<qint64>(out.size()));
  if (reply.keepAlive) {
    // Removes just this request; bytes of a following one may already be buffered and, with no new
    // readyRead due for them, are served at once.
    c.buffer.erase(0, headerEnd + 4 + length);
    c.answered = false;
    if (!c.buffer.empty()) Serve(c);
    return;
  }
  // Unlike abort(), this lets Qt send the pending bytes before closing.
  c.socket->disconnectFromHost();
}

}  // namespace zarn_test
