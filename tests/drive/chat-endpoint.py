#!/usr/bin/env python3
"""chat-endpoint.py PORT_FILE LOG_FILE: a stand-in OpenAI-compatible chat-completions
endpoint on loopback. It answers by the last user message: one that has "401" is refused
as a bad key, "429" is rate-limited (Retry-After: 30), "断开" gets its connection closed
without an answer; any other is answered "模型的回答：<message>". Each request (its path,
Authorization header and JSON body) is one line of LOG_FILE; a body that is not JSON gets 404."""
import http.server
import json
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        try:
            body = json.loads(raw or b"{}")
        except ValueError:  # not a chat-completions request
            return self.reply(404, {"error": {"message": "Not found"}})
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path, "authorization": self.headers.get("Authorization", ""),
                                  "body": body}, ensure_ascii=False) + "\n")
        question = next((m["content"] for m in reversed(body.get("messages", [])) if m.get("role") == "user"), "")
        if "断开" in question:
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if "401" in question:
            return self.reply(401, {"error": {"message": "Incorrect API key provided", "type": "invalid_request_error"}})
        if "429" in question:
            return self.reply(429, {"error": {"message": "Rate limit reached"}}, {"Retry-After": "30"})
        self.reply(200, {"id": "chatcmpl-1", "object": "chat.completion", "model": body.get("model", ""),
                         "choices": [{"index": 0, "message": {"role": "assistant", "content": "模型的回答：" + question},
                                      "finish_reason": "stop"}]})

    def reply(self, status, payload, headers=None):
        data = json.dumps(payload, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1], "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
