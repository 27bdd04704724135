/*
 * Converts, measures and cuts text between UTF-8 and UTF-16 on top of one decoder and one encoder.
 * The functions that read UTF-8 loop over Decode and advance by the length it reports; inside the
 * text that is at least 1, so the loops end even on broken bytes. An invalid sequence carries the
 * value U+FFFD and therefore counts as one unit. No state is kept between calls.
 */
#include "support/Utf16.h"

namespace ZarnGame {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

unsigned char Byte(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// A surrogate written as three bytes (ED A0..BF 80..BF): invalid UTF-8, but what a
// careless UTF-16 → UTF-8 conversion leaves of half a pair.
bool IsEncodedSurrogate(std::string_view s, size_t pos) {
  return pos + 2 < s.size() && Byte(s, pos) == 0xED && Byte(s, pos + 1) >= 0xA0 && Byte(s, pos + 1) <= 0xBF &&
         Byte(s, pos + 2) >= 0x80 && Byte(s, pos + 2) <= 0xBF;
}

}  // namespace

Utf16::CodePoint Utf16::Decode(std::string_view s, size_t pos) {
  CodePoint cp{kReplacement, 1, false};
  if (pos >= s.size()) {
    cp.length = 0;
    return cp;
  }
  const unsigned char b0 = Byte(s, pos);
  if (b0 < 0x80) return {b0, 1, true};
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t value;
  // C0 and C1 are left out, as they could only start overlong forms of ASCII characters.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    // Narrowing the second byte rejects overlong forms after E0 and F0, surrogates after ED and
    // values above U+10FFFF after F4.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return cp;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (pos + k >= s.size()) {
      cp.length = k;
      return cp;
    }
    const unsigned char b = Byte(s, pos + k);
    const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    // The offending byte is not consumed, as it may start a character: E2 82 41 gives one invalid
    // sequence of 2 bytes, then 'A'.
    if (b < min || b > max) {
      cp.length = k;
      return cp;
    }
    // Each continuation byte adds six bits: for E2 82 AC the value goes from 0x2 to 0x82 to
    // 0x20AC.
    value = (value << 6) | (b & 0x3F);
  }
  return {value, need + 1, true};
}

void Utf16::AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values past the Unicode range have no UTF-8 form; replacing them keeps the
  // appended bytes well-formed.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf16::Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    CodePoint cp = Decode(s, i);
    if (cp.valid)
      out.append(s.substr(i, cp.length));
    else
      AppendUtf8(out, kReplacement);
    i += cp.length;
  }
  return out;
}

bool Utf16::IsValid(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    CodePoint cp = Decode(s, i);
    if (!cp.valid) return false;
    i += cp.length;
  }
  return true;
}

std::u16string Utf16::FromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    CodePoint cp = Decode(s, i);
    i += cp.length;
    if (cp.value > 0xFFFF) {
      // The 20 bits left after the subtraction are split in halves: U+1F600 gives v = 0xF600,
      // hence the units D83D and DE00.
      char32_t v = cp.value - 0x10000;
      out += static_cast<char16_t>(0xD800 + (v >> 10));
      out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp.value);
    }
  }
  return out;
}

std::string Utf16::ToUtf8(std::u16string_view s) {
  std::string out;
  // Three bytes per unit is the upper bound, since a pair needs four bytes for its two units.
  out.reserve(s.size() * 3);
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
  }
  return out;
}

size_t Utf16::CountUnits(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    CodePoint cp = Decode(s, i);
    units += UnitsOf(cp.value);
    i += cp.length;
  }
  return units;
}

Utf16::Prefix Utf16::TakeUnits(std::string_view s, size_t count) {
  Prefix prefix;
  for (size_t i = 0; i < s.size();) {
    CodePoint cp = Decode(s, i);
    size_t units = UnitsOf(cp.value);
    if (prefix.units + units > count) {
      // Tells a cut inside a pair from one just before it. For 'a' plus an emoji, count 2 stops
      // with units 1 and sets the flag; count 1 stops at the same place without it.
      prefix.splitsPair = prefix.units < count;
      break;
    }
    if (cp.valid)
      prefix.text.append(s.substr(i, cp.length));
    else
      AppendUtf8(prefix.text, kReplacement);
    prefix.units += units;
    i += cp.length;
  }
  return prefix;
}

std::string Utf16::Left(std::string_view s, size_t count) { return TakeUnits(s, count).text; }

std::string Utf16::RemoveSurrogates(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // Must come before Decode, which would read these three bytes as three invalid sequences and
    // leave three U+FFFD in the output.
    if (IsEncodedSurrogate(s, i)) {
      i += 3;
      continue;
    }
    CodePoint cp = Decode(s, i);
    // Characters above U+FFFF are dropped by skipping the append; other broken bytes stay visible
    // as U+FFFD.
    if (cp.value <= 0xFFFF) {
      if (cp.valid)
        out.append(s.substr(i, cp.length));
      else
        AppendUtf8(out, kReplacement);
    }
    i += cp.length;
  }
  return out;
}

// True exactly when RemoveSurrogates would drop something; other invalid bytes do not count.
bool Utf16::HasSurrogates(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    if (IsEncodedSurrogate(s, i)) return true;
    CodePoint cp = Decode(s, i);
    if (cp.value > 0xFFFF) return true;
    i += cp.length;
  }
  return false;
}

}  // namespace ZarnGame
