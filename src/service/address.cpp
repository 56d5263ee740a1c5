/*
 * Recognises token addresses in arbitrary text. `classify_address` trims Unicode white space at
 * both ends and rejects text that is still over 64 bytes or has white space inside. It then tries
 * the EVM pattern before the Solana one. The white-space helpers decode UTF-8 through `decode_at`.
 */
#include "service/address.h"

#include <algorithm>
#include <cstdint>
#include <regex>

#include "base/utf8.h"

namespace zimo {

namespace {

// Above the longest match of either pattern (42 bytes for EVM, 44 for Solana), and checked before
// any regex or white-space scan runs, so those never see more than 64 bytes.
constexpr std::size_t kMaxAddressBytes = 64;

// Built once on first call; the language serialises that first construction between threads, so
// any thread may ask for it.
const std::regex& EVM_ADDRESS_RE() {
  static const std::regex re("^0x[0-9a-fA-F]{40}$");
  return re;
}

const std::regex& SOLANA_ADDRESS_RE() {
  static const std::regex re("^[1-9A-HJ-NP-Za-km-z]{32,44}$");
  return re;
}

// The Unicode White_Space property.
bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

struct Scalar {
  char32_t cp;  // U+FFFD for a byte that does not start a well-formed sequence
  std::size_t len;
};

// The scalar value whose encoding starts at `pos`.
Scalar decode_at(std::string_view s, std::size_t pos) {
  std::size_t end = pos;
  char32_t cp = next_scalar(s, end);
  return {cp, end - pos};
}

// `s` without the white space at both ends. Only the ends are decoded, so a long text costs
// no more than its leading and trailing blanks.
std::string_view trim_white_space(std::string_view s) {
  // ASCII blanks are dropped byte by byte first, so the decoding loops below only run when a
  // non-ASCII character sits at an end.
  auto ascii_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && ascii_blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && ascii_blank(s.back()))
    s.remove_suffix(1);
  while (!s.empty()) {
    Scalar first = decode_at(s, 0);
    if (!is_white_space(first.cp))
      break;
    s.remove_prefix(first.len);
  }
  while (!s.empty()) {
    // Steps back over at most three continuation bytes to find where the last scalar starts. A
    // trailing U+3000 (E3 80 80) gives start = size - 3 and decodes to three bytes ending exactly
    // at the end, so it is removed. A scalar that does not end exactly at the end stops the trim.
    std::size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    Scalar last = decode_at(s, start);
    if (start + last.len != s.size() || !is_white_space(last.cp))
      break;
    s.remove_suffix(last.len);
  }
  return s;
}

bool has_white_space(std::string_view s) {
  for (std::size_t pos = 0; pos < s.size();) {
    Scalar c = decode_at(s, pos);
    if (is_white_space(c.cp))
      return true;
    pos += c.len;
  }
  return false;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_ascii_lower(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

std::string_view address_kind_name(AddressKind kind) {
  return kind == AddressKind::Evm ? "evm" : "solana";
}

bool has_ascii_upper(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::optional<ClipboardHit> classify_address(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.size() > kMaxAddressBytes || has_white_space(t))
    return std::nullopt;
  if (std::regex_match(t.begin(), t.end(), EVM_ADDRESS_RE()))
    return ClipboardHit{AddressKind::Evm, std::string(t)};
  // The extra tests need a digit, a lower-case and a capital letter, so for example 32 lower-case
  // base58 letters alone are not taken as Solana.
  if (std::regex_match(t.begin(), t.end(), SOLANA_ADDRESS_RE()) &&
      std::any_of(t.begin(), t.end(), is_ascii_digit) &&
      std::any_of(t.begin(), t.end(), is_ascii_lower) && has_ascii_upper(t))
    return ClipboardHit{AddressKind::Solana, std::string(t)};
  return std::nullopt;
}

}  // namespace zimo
