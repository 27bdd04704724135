#pragma once
// The scrambler, the outer layer of the app-server envelope: Base64 text with four
// noise letters put in after its four leading segments. The segment table and the
// noise alphabet are settings shared with the server; they are set once at start-up
// (SetTables, usually through ApplyCryptoSettings) and never change afterwards.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZarnGame::Encryption {

class Encrypt {
 public:
  static constexpr std::string_view encoding = "UTF-8";

  // segments: five (start, length) entries; the first four cut consecutive non-empty
  // segments from position 0 covering exactly the first 12 letters, the fifth is
  // (12, 0), the rest. alphabet: the 52 ASCII letters, each once, in any order.
  // False (tables unchanged) with *error when the form is wrong.
  static bool SetTables(std::vector<std::pair<int, int>> segments, std::string alphabet, std::string* error = nullptr);
  static bool HasTables();

  // UTF-8 text ↔ standard Base64; empty in, empty out. Decoding throws CryptoError for
  // text that is not Base64.
  static std::string EncodeBase64String(std::string_view value);
  static std::string DecodeBase64String(std::string_view value);

  // Base64 of str with the noise letters; isKey drops the last character (an 8-letter
  // key gives 15 characters). Throws CryptoError when the tables are not set or the
  // Base64 text is shorter than the four segments.
  static std::string EncodeStr(std::string_view str, bool isKey);
  // The inverse for isKey false. Throws CryptoError when the tables are not set, the
  // text is shorter than the segments with their noise letters, or what is left is not
  // Base64.
  static std::string DecodeStr(std::string_view str);

  struct NoiseDraw {
    char letter = 0;
    size_t randomIndex = 0;  // drawn uniformly from 1 .. str.size() - 1
  };
  // One noise letter from the pool str (at least two letters, else CryptoError).
  static NoiseDraw RandomStr(std::string_view str);
};

}  // namespace ZarnGame::Encryption
