#include "crypto/Encrypt.h"

#include <array>
#include <memory>
#include <mutex>
#include <random>

#include "crypto/Codec.h"
#include "crypto/CryptoError.h"
#include "crypto/OpenSsl.h"

namespace ZarnGame::Encryption {
namespace {

constexpr size_t kSegments = 4;  // non-empty segments before the rest
constexpr size_t kCovered = 12;  // letters they cover together
constexpr size_t kAlphabet = 52;

struct Tables {
  std::array<std::pair<size_t, size_t>, kSegments + 1> segments{};
  std::array<char, kAlphabet> alphabet{};
};

std::mutex g_mutex;
std::shared_ptr<const Tables> g_tables;

std::shared_ptr<const Tables> Current() {
  std::lock_guard lock(g_mutex);
  if (!g_tables) throw CryptoError("the scrambler tables are not set up (ApplyCryptoSettings)");
  return g_tables;
}

// Noise letters carry no meaning, so a fast generator seeded once per thread from the
// system's entropy is enough; each draw is a fresh choice from it.
std::mt19937& Random() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return engine;
}

bool Fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool Encrypt::SetTables(std::vector<std::pair<int, int>> segments, std::string alphabet, std::string* error) {
  if (segments.size() != kSegments + 1) return Fail(error, "the scrambler segment table must have five entries");
  Tables t;
  int next = 0;
  for (size_t k = 0; k < kSegments; ++k) {
    const auto [start, length] = segments[k];
    if (start != next || length <= 0) {
      return Fail(error, "the scrambler segments must be four consecutive non-empty segments from position 0");
    }
    t.segments[k] = {static_cast<size_t>(start), static_cast<size_t>(length)};
    next = start + length;
  }
  if (next != static_cast<int>(kCovered)) return Fail(error, "the four scrambler segments must cover 12 letters");
  if (segments[kSegments] != std::pair<int, int>(static_cast<int>(kCovered), 0)) {
    return Fail(error, "the fifth scrambler entry must be (12, 0)");
  }
  t.segments[kSegments] = {kCovered, 0};

  if (alphabet.size() != kAlphabet) return Fail(error, "the noise alphabet must hold the 52 ASCII letters");
  std::array<bool, 128> seen{};
  for (size_t i = 0; i < kAlphabet; ++i) {
    const auto c = static_cast<unsigned char>(alphabet[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter || seen[c]) return Fail(error, "the noise alphabet must hold each ASCII letter exactly once");
    seen[c] = true;
    t.alphabet[i] = static_cast<char>(c);
  }

  auto tables = std::make_shared<const Tables>(t);
  std::lock_guard lock(g_mutex);
  g_tables = std::move(tables);
  return true;
}

bool Encrypt::HasTables() {
  std::lock_guard lock(g_mutex);
  return g_tables != nullptr;
}

std::string Encrypt::EncodeBase64String(std::string_view value) {
  std::string out;
  detail::AppendBase64(out, detail::Bytes(value));
  return out;
}

std::string Encrypt::DecodeBase64String(std::string_view value) {
  std::string bytes;
  if (!detail::DecodeBase64(bytes, value)) throw CryptoError("the text is not Base64");
  return detail::Utf8Text(std::move(bytes));
}

Encrypt::NoiseDraw Encrypt::RandomStr(std::string_view str) {
  if (str.size() < 2) throw CryptoError("the noise pool is exhausted");
  std::uniform_int_distribution<size_t> pick(1, str.size() - 1);
  const size_t i = pick(Random());
  return {str[i], i};
}

std::string Encrypt::EncodeStr(std::string_view str, bool isKey) {
  const auto tables = Current();
  std::string b;
  b.reserve((str.size() + 2) / 3 * 4 + 1);
  detail::AppendBase64(b, detail::Bytes(str));
  if (b.size() < kCovered) throw CryptoError("the text is too short to scramble");

  std::array<char, kAlphabet> pool = tables->alphabet;
  size_t poolSize = kAlphabet;
  std::string out;
  out.reserve(b.size() + kSegments);
  for (const auto& [start, length] : tables->segments) {
    if (length == 0) {
      out.append(b, start, std::string::npos);
      continue;
    }
    out.append(b, start, length);
    const NoiseDraw draw = RandomStr(std::string_view(pool.data(), poolSize));
    out += draw.letter;
    // The drawn letter and the one before it leave the pool, so the four letters differ.
    const size_t i = draw.randomIndex;
    std::copy(pool.begin() + i + 1, pool.begin() + poolSize, pool.begin() + i);
    --poolSize;
    std::copy(pool.begin() + i, pool.begin() + poolSize, pool.begin() + i - 1);
    --poolSize;
  }
  if (isKey) out.pop_back();
  return out;
}

std::string Encrypt::DecodeStr(std::string_view str) {
  const auto tables = Current();
  const size_t rest = tables->segments[kSegments].first + kSegments;
  if (str.size() < rest) throw CryptoError("the scrambled text is too short");
  std::string b;
  b.reserve(str.size() - kSegments);
  for (size_t k = 0; k < tables->segments.size(); ++k) {
    const auto [start, length] = tables->segments[k];
    b.append(str.substr(start + k, length == 0 ? std::string_view::npos : length));
  }
  return DecodeBase64String(b);
}

}  // namespace ZarnGame::Encryption
