#pragma once
// Small generated PNG images: the catalogue icons and WeChat head images the sandbox
// serves. Each name gets its own colour and mark, the same on every run.
#include <cstdint>
#include <string>
#include <vector>

namespace sandbox {

class Png {
 public:
  // RGBA pixels, row by row, to a PNG file image.
  static std::string Encode(int width, int height, const std::vector<uint8_t>& rgba);
  // An icon of `size` pixels for a name: a rounded tile with a mark; `round` makes a
  // round head image instead.
  static std::string Icon(const std::string& name, int size = 96, bool round = false);
};

}  // namespace sandbox
