#pragma once
// Reading JSON that comes from outside (files, answers, request bodies) with a bound on
// its nesting. The library copies, compares, merges and prints its trees by recursion,
// so a text nested tens of thousands deep would exhaust the stack of whatever touches
// it next. Every reader of outside JSON, in the app and the sandbox, comes through here.
#include <nlohmann/json.hpp>
#include <string_view>

namespace platform {

// Arrays and objects inside one another; far beyond any record the app or the server uses.
inline constexpr int kMaxJsonDepth = 256;

// The value of text, or a discarded value (is_discarded()) for invalid JSON and for
// text that nests deeper than kMaxJsonDepth arrays and objects. Never throws.
template <class J = nlohmann::json>
J ReadJson(std::string_view text) {
  bool tooDeep = false;
  // depth counts the containers around the one that starts: 0 for the outermost.
  auto bound = [&tooDeep](int depth, nlohmann::json::parse_event_t event, J&) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= kMaxJsonDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  };
  try {
    J value = J::parse(text.begin(), text.end(), bound, false);
    if (!tooDeep) return value;
  } catch (...) {
  }
  return J(J::value_t::discarded);
}

}  // namespace platform
