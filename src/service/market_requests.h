#pragma once
// The request bodies of the position, hold, scan and chain-lookup calls, each built only from
// arguments that pass their checks. A refusal is the text the page receives, and nothing is sent.
// Pure; any thread.

#include <expected>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zimo {

inline constexpr std::string_view kPositionsPath = "/api/desktop/positions";
inline constexpr std::string_view kHoldPath = "/api/desktop/positions/hold";
inline constexpr std::string_view kScanPath = "/api/desktop/scan";
inline constexpr std::string_view kWherePath = "/api/desktop/where";

// The token argument of hold and scan, in bytes.
inline constexpr std::size_t kMaxTokenArgBytes = 64;

// {mode, token, warned}; "bad mode" before "bad token", so a wrong word is named even when the
// address is wrong too.
std::expected<Json, std::string> hold_request(std::string_view token, std::string_view mode,
                                              bool warned);

// {chain, token}; "bad chain" before "bad token". The scanner is asked about any text that
// fits, so only the length of the address is checked here.
std::expected<Json, std::string> scan_request(std::string_view chain, std::string_view token);

// {token}, the address exactly as typed, once its trimmed form reads as an address.
std::expected<Json, std::string> where_request(std::string_view token);

}  // namespace zimo
