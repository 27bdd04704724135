#pragma once
// Composite formatting with numbered holes, as the app's log and UI texts are written:
// Format("{0}秒", 3) → "3秒". A hole with no argument is kept as it stands.
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ZarnGame {

inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToText(bool b) { return b ? "True" : "False"; }
template <class T>
  requires std::is_arithmetic_v<T>
std::string ToText(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    std::ostringstream os;
    os << v;
    return os.str();
  } else {
    return std::to_string(v);
  }
}

std::string FormatList(std::string_view format, const std::vector<std::string>& args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  return FormatList(format, std::vector<std::string>{ToText(args)...});
}

}  // namespace ZarnGame
