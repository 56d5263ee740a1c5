/*
 * Checks the arguments of the hold, scan and where calls and builds their JSON bodies. Mode and
 * chain must match fixed word lists exactly, and the token is checked by length and characters, or
 * by address classification. A failed check returns the refusal text in place of a body.
 */
#include "service/market_requests.h"

#include <algorithm>
#include <array>

#include "service/address.h"

namespace zimo {

namespace {

constexpr std::array<std::string_view, 3> kHoldModes{"all", "sl", "off"};
constexpr std::array<std::string_view, 5> kScanChains{"base", "solana", "elysium", "ethereum",
                                                      "robinhood"};
constexpr std::string_view kBadToken = "bad token";

// ASCII only and independent of locale, unlike std::isalnum: '-', '_', spaces and any non-ASCII
// letter are refused.
bool ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An exact, case-sensitive match, so "ALL" or "Base" is refused.
template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

}  // namespace

std::expected<Json, std::string> hold_request(std::string_view token, std::string_view mode,
                                              bool warned) {
  if (!one_of(kHoldModes, mode))
    return std::unexpected("bad mode");
  // The address travels into the service's trade path, so nothing but letters and digits.
  if (token.size() > kMaxTokenArgBytes || !std::ranges::all_of(token, ascii_alnum))
    return std::unexpected(std::string(kBadToken));
  // An empty token passes both checks above, since all_of over no characters is true.
  return Json{{"mode", std::string(mode)}, {"token", std::string(token)}, {"warned", warned}};
}

std::expected<Json, std::string> scan_request(std::string_view chain, std::string_view token) {
  if (!one_of(kScanChains, chain))
    return std::unexpected("bad chain");
  // Only the length is limited here: any bytes up to 64, including an empty token, reach the
  // scanner.
  if (token.size() > kMaxTokenArgBytes)
    return std::unexpected(std::string(kBadToken));
  return Json{{"chain", std::string(chain)}, {"token", std::string(token)}};
}

std::expected<Json, std::string> where_request(std::string_view token) {
  // The trimmed form is only tested, and the body keeps the token untouched.
  if (!classify_address(token))
    return std::unexpected(std::string(kBadToken));
  return Json{{"token", std::string(token)}};
}

}  // namespace zimo
