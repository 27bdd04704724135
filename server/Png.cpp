/*
 * Draws an icon pixel by pixel into an RGBA buffer and packs it as a PNG file in memory. Icon
 * derives colour and mark from a hash of the name, so equal arguments give equal pixels, then
 * hands the buffer to Encode. Encode writes the signature and the IHDR, IDAT and IEND chunks in
 * that order, each framed and checksummed by Chunk.
 */
#include "server/Png.h"

#include <QByteArray>
#include <array>
#include <cmath>

namespace sandbox {
namespace {

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues that checksum over more data. The table is built once, on first use.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// PNG integers are big-endian: 96 becomes the bytes 00 00 00 60.
void Put32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length counts the data alone, while the checksum covers the type and the data. `type` must
// have four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  Put32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// FNV-1a, with the multiplication wrapping at 32 bits. Reading bytes as unsigned keeps non-ASCII
// names from hashing differently where char is signed.
uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

// `rgba` must hold at least width * height * 4 bytes; it is read without a check.
std::string Png::Encode(int width, int height, const std::vector<uint8_t>& rgba) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  // The explicit length is needed because the literal holds zero bytes, at which a plain C string
  // would end.
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter choice, no interlace
  Chunk(out, "IHDR", header);
  QByteArray raw;
  raw.reserve(static_cast<qsizetype>((width * 4 + 1) * height));
  // Each row is preceded by its filter byte, so a 96-pixel row takes 1 + 384 = 385 bytes.
  for (int y = 0; y < height; ++y) {
    raw.append('\0');  // filter: none
    raw.append(reinterpret_cast<const char*>(rgba.data() + static_cast<size_t>(y) * width * 4), width * 4);
  }
  // qCompress gives a zlib stream behind a 4-byte length.
  const QByteArray z = qCompress(raw, 9).mid(4);
  Chunk(out, "IDAT", std::string(z.constData(), static_cast<size_t>(z.size())));
  Chunk(out, "IEND", {});
  return out;
}

std::string Png::Icon(const std::string& name, int size, bool round) {
  const uint32_t h = Hash(name);
  // A saturated colour from the name's hash.
  const double hue = (h % 360) / 60.0;
  // x is the strength of the second colour channel, rising and falling between sectors. For h %
  // 360 = 90, hue is 1.5 and x is 0.5, so case 1 gives r = 0.5, g = 1, b = 0, which `level` turns
  // into 145, 220 and 70.
  const double x = 1 - std::fabs(std::fmod(hue, 2) - 1);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
  }
  const auto level = [](double v) { return static_cast<uint8_t>(70 + v * 150); };
  const uint8_t cr = level(r), cg = level(g), cb = level(b);
  const int mark = static_cast<int>((h >> 9) % 3);  // circle, diamond, bar
  // Starting from zero makes every pixel the loop skips fully transparent.
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 0);
  const double c = (size - 1) / 2.0, radius = size * 0.18;
  for (int y = 0; y < size; ++y) {
    for (int xpix = 0; xpix < size; ++xpix) {
      const double dx = xpix - c, dy = y - c;
      bool inside;
      if (round) {
        inside = dx * dx + dy * dy <= c * c;
      } else {
        // Rounded square: corners cut by circles of `radius`.
        const double qx = std::max(std::fabs(dx) - (c - radius), 0.0), qy = std::max(std::fabs(dy) - (c - radius), 0.0);
        // qx and qy measure how far the pixel lies beyond the inner box, and are 0 within it. At
        // size 96 the corner pixel has both at 17.28, about 24.4 from the corner circle's centre
        // and past the radius of 17.28, so it is cut.
        inside = qx * qx + qy * qy <= radius * radius;
      }
      if (!inside) continue;
      bool white;
      // The marks scale with the icon: s is 21.12 at size 96. The round image ignores `mark` and
      // joins a circle above the centre with the top of a larger one below it.
      const double s = size * 0.22;
      if (round) {
        // A head and shoulders.
        white = (dx * dx + (dy + size * 0.1) * (dy + size * 0.1) <= s * s) ||
                (dy > size * 0.2 && dx * dx + (dy - size * 0.5) * (dy - size * 0.5) <= (size * 0.32) * (size * 0.32));
      } else if (mark == 0) {
        white = dx * dx + dy * dy <= s * s;
      } else if (mark == 1) {
        white = std::fabs(dx) + std::fabs(dy) <= s * 1.3;
      } else {
        white = std::fabs(dy) <= s * 0.35 && std::fabs(dx) <= s * 1.2;
      }
      uint8_t* p = &px[(static_cast<size_t>(y) * size + xpix) * 4];
      p[0] = white ? 255 : cr;
      p[1] = white ? 255 : cg;
      p[2] = white ? 255 : cb;
      p[3] = 255;
    }
  }
  return Encode(size, size, px);
}

}  // namespace sandbox
