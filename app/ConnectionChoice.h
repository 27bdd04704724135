#pragma once
// Which server the app talks to and which model the local server answers with, as the
// settings screen keeps them: connection.json in the data folder, readable by its owner
// only, since it holds the model's API key. The key goes to the local server through its
// environment and nowhere else; it is never logged.
#include <string>

namespace ZarnGame {

struct ConnectionChoice {
  std::string server;  // empty: the local server the app starts; else an app-server address
  std::string upstreamUrl;  // an OpenAI-compatible base address ("https://host/v1"); empty: none
  std::string model;
  std::string apiKey;

  static std::string Path();  // <data folder>/connection.json
  // What is stored; nothing stored (or unreadable) reads as the defaults.
  static ConnectionChoice Load();
  bool Save(std::string* error = nullptr) const;

  // The chat-completions address of a base address: "<base>/chat/completions", unless the
  // base names that path already.
  static std::string CompletionsUrl(const std::string& base);
  // An http or https address with a host (and a port from 1 to 65535 when it names one).
  static bool IsHttpAddress(const std::string& url);
};

}  // namespace ZarnGame
