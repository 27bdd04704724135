#pragma once
// Plain value types of the UI facade. Coordinates follow the layout model described in
// Node.h: x to the right, y UP, in layout units of the canvas (1080 across).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ui {

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float k) const { return {x * k, y * k}; }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float k) const { return {x * k, y * k, z * k}; }
  static Vec3 One() { return {1, 1, 1}; }
};

// Colour with components 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
  static Color White() { return {1, 1, 1, 1}; }
  static Color Black() { return {0, 0, 0, 1}; }
  static Color Clear() { return {0, 0, 0, 0}; }
  static Color Rgba8(int r, int g, int b, int a = 255) { return {r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
  // "#RRGGBB" or "#RRGGBBAA" (the leading # optional); nothing for anything else.
  static std::optional<Color> FromHex(std::string_view hex);
  // "#RRGGBBAA", upper case.
  std::string ToHex() const;
};

inline std::optional<Color> Color::FromHex(std::string_view hex) {
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  int v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    v[i] = hi * 16 + lo;
  }
  return Rgba8(v[0], v[1], v[2], v[3]);
}

inline std::string Color::ToHex() const {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "#";
  for (float c : {r, g, b, a}) {
    int v = static_cast<int>(std::lround(std::fmin(1.f, std::fmax(0.f, c)) * 255));
    out += digits[v / 16];
    out += digits[v % 16];
  }
  return out;
}

}  // namespace platform::ui
