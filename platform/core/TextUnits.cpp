#include "platform/core/TextUnits.h"

#include <cstdint>
#include <cstring>

#include "platform/core/Errors.h"

namespace {

[[noreturn]] void ThrowInvalid(std::size_t offset) {
  throw FormatError("invalid UTF-8 at byte " + std::to_string(offset));
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the one sequence at `i`, checking every rule; returns the bytes it took.
std::size_t DecodeOne(const unsigned char* in, std::size_t n, std::size_t i, char16_t*& o) {
  const unsigned b0 = in[i];
  if (b0 < 0x80) {
    *o++ = static_cast<char16_t>(b0);
    return 1;
  }
  if (b0 < 0xC2) ThrowInvalid(i);  // stray continuation byte, or an overlong 2-byte lead
  if (b0 < 0xE0) {
    if (i + 1 >= n || !IsContinuation(in[i + 1])) ThrowInvalid(i);
    *o++ = static_cast<char16_t>(((b0 & 0x1F) << 6) | (in[i + 1] & 0x3F));
    return 2;
  }
  if (b0 < 0xF0) {
    if (i + 2 >= n) ThrowInvalid(i);
    const unsigned b1 = in[i + 1];
    // E0 needs A0.. to not be overlong; ED must stop at 9F to exclude surrogates.
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
    if (b1 < lo || b1 > hi || !IsContinuation(in[i + 2])) ThrowInvalid(i);
    *o++ = static_cast<char16_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (in[i + 2] & 0x3F));
    return 3;
  }
  if (b0 < 0xF5) {
    if (i + 3 >= n) ThrowInvalid(i);
    const unsigned b1 = in[i + 1];
    // F0 needs 90.. to not be overlong; F4 must stop at 8F to stay within U+10FFFF.
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (b1 < lo || b1 > hi || !IsContinuation(in[i + 2]) || !IsContinuation(in[i + 3])) {
      ThrowInvalid(i);
    }
    const std::uint32_t cp = ((b0 & 0x07) << 18) | ((b1 & 0x3F) << 12) |
                             ((in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F);
    const std::uint32_t v = cp - 0x10000;
    *o++ = static_cast<char16_t>(0xD800 + (v >> 10));
    *o++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return 4;
  }
  ThrowInvalid(i);
}

}  // namespace

std::u16string TextUnits::FromUtf8(std::string_view utf8) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  // Every character takes at least as many bytes as it yields units, so n units always suffice.
  std::u16string out(n, u'\0');
  char16_t* o = out.data();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, in + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        for (int k = 0; k < 8; ++k) o[k] = in[i + k];
        o += 8;
        i += 8;
        continue;
      }
    }
    i += DecodeOne(in, n, i, o);
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

std::string TextUnits::ToUtf8(std::u16string_view units) {
  const std::size_t n = units.size();
  // Upper bound: 1/2/3 bytes per unit (a surrogate pair counts 6 but takes 4), plus two bytes of
  // slack because the main loop always stores three bytes and then advances by the real length.
  std::size_t capacity = 2;
  for (const char16_t c : units) capacity += 1 + (c >= 0x80) + (c >= 0x800);
  std::string out(capacity, '\0');
  auto* const base = reinterpret_cast<unsigned char*>(out.data());
  unsigned char* o = base;
  const char16_t* in = units.data();
  std::size_t i = 0;
  while (i < n) {
    if (i + 4 <= n) {
      std::uint64_t word;
      std::memcpy(&word, in + i, 8);
      if ((word & 0xFF80FF80FF80FF80ULL) == 0) {
        for (int k = 0; k < 4; ++k) o[k] = static_cast<unsigned char>(in[i + k]);
        o += 4;
        i += 4;
        continue;
      }
    }
    const unsigned c = in[i];
    if ((c & 0xF800) != 0xD800) {
      // Not a surrogate: 1 to 3 bytes, chosen without branching on the length.
      const unsigned length = 1 + (c >= 0x80) + (c >= 0x800);
      const unsigned m2 = 0u - (length == 2), m3 = 0u - (length == 3);
      const unsigned lead = (c & ~(m2 | m3)) | ((0xC0 | (c >> 6)) & m2) | ((0xE0 | (c >> 12)) & m3);
      const unsigned middle = ((0x80 | (c & 0x3F)) & m2) | ((0x80 | ((c >> 6) & 0x3F)) & m3);
      o[0] = static_cast<unsigned char>(lead);
      o[1] = static_cast<unsigned char>(middle);
      o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
      o += length;
      i += 1;
    } else if (c < 0xDC00 && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000) {
      const std::uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00u);
      *o++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      *o++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      i += 2;
    } else {
      *o++ = 0xEF;  // U+FFFD for a lone surrogate
      *o++ = 0xBF;
      *o++ = 0xBD;
      i += 1;
    }
  }
  out.resize(static_cast<std::size_t>(o - base));
  return out;
}

namespace {

// Length of the well-formed sequence at `i`, or 0 with `part` set to the bytes of the maximal
// ill-formed part that starts there (at least 1).
std::size_t WellFormedAt(const unsigned char* in, std::size_t n, std::size_t i, std::size_t& part) {
  const unsigned b0 = in[i];
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  }
  if (length == 0) {  // a stray continuation byte or a byte that never leads
    part = 1;
    return 0;
  }
  // The longest well-formed prefix; a short one is one ill-formed part.
  std::size_t k = 1;
  while (k < length && i + k < n) {
    const unsigned c = in[i + k];
    const bool fits = k == 1 ? (c >= lo && c <= hi) : (c & 0xC0) == 0x80;
    if (!fits) break;
    ++k;
  }
  if (k == length) return length;
  part = k;
  return 0;
}

bool AsciiWordAt(const unsigned char* in, std::size_t n, std::size_t i) {
  if (i + 8 > n) return false;
  std::uint64_t word;
  std::memcpy(&word, in + i, 8);
  return (word & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool TextUnits::IsValidUtf8(std::string_view utf8) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    if (AsciiWordAt(in, n, i)) {
      i += 8;
      continue;
    }
    std::size_t part = 0;
    const std::size_t length = WellFormedAt(in, n, i, part);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string TextUnits::ReplaceInvalidUtf8(std::string_view utf8) {
  if (IsValidUtf8(utf8)) return std::string(utf8);
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::string out;
  out.reserve(n + 3);
  std::size_t i = 0;
  while (i < n) {
    std::size_t part = 0;
    const std::size_t length = WellFormedAt(in, n, i, part);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      i += part;
    } else {
      out.append(utf8.data() + i, length);
      i += length;
    }
  }
  return out;
}
