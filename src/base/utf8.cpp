/*
 * Decodes UTF-8 one scalar at a time, rejecting overlong, surrogate and out-of-range sequences,
 * and builds validation, encoding and character-limited truncation on that one decoder.
 */
#include "base/utf8.h"

namespace zimo {

namespace {

// The scalar at `i`, or none (and `i` moved one byte) when no well-formed sequence starts there.
bool decode(std::string_view text, std::size_t& i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  std::size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    len = 1;
    c = b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    c = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    c = b0 & 0x07;
    min = 0x10000;
  }
  // A lead byte that is a stray continuation byte or 0xF8 and up leaves len at 0, and a sequence
  // running past the end of the text fails too.
  bool ok = len > 0 && i + len <= text.size();
  for (std::size_t k = 1; ok && k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    ok = (b & 0xC0) == 0x80;
    c = (c << 6) | (b & 0x3F);
  }
  // Example: C0 80 decodes to 0, which is below min 0x80, so this overlong NUL is rejected and i
  // advances only one byte.
  ok = ok && c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  if (!ok) {
    ++i;
    return false;
  }
  i += len;
  out = c;
  return true;
}

}  // namespace

char32_t next_scalar(std::string_view text, std::size_t& i) {
  char32_t c = 0;
  return decode(text, i, c) ? c : U'\uFFFD';
}

// Stops at the first byte that starts no well-formed sequence.
bool utf8_valid(std::string_view text) {
  char32_t c = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!decode(text, i, c))
      return false;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The count is checked before decoding, so a cut always lands on a scalar boundary; with max_chars
// 0 the result is empty.
std::string cut_chars(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (chars == max_chars)
      return std::string(text.substr(0, i));
    next_scalar(text, i);
    ++chars;
  }
  return std::string(text);
}

}  // namespace zimo
