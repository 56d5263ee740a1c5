#pragma once
// What the core checks and writes itself before a wallet action goes to the service: the
// accepted actions, the body limit, and the texts of the two confirmations that move funds.
// Those texts are built from values the core checked or the service sent, never from what the
// page says about them.
//
// Threads: any; pure.

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json.h"

namespace zimo {

inline constexpr std::array<std::string_view, 6> kWalletActions = {
    "overview", "settings", "withdraw", "withdraw-status", "bridge", "trusted"};

inline constexpr std::size_t kWalletBodyMaxBytes = 3'000;
inline constexpr std::size_t kQuoteKeyMaxChars = 80;
// A new quote arriving while this many are held empties the map first.
inline constexpr std::size_t kQuotesHeldMax = 21;
inline constexpr std::size_t kPlainAddressMaxBytes = 64;

inline constexpr std::string_view kStepUpHeader = "x-zimo-stepup";
inline constexpr std::string_view kWithdrawTitle = "Confirm withdrawal";
inline constexpr std::string_view kBridgeTitle = "Confirm bridge";
inline constexpr std::string_view kContinue = "Continue";
inline constexpr std::string_view kCancel = "Cancel";

inline constexpr std::string_view kUnknownAction = "unknown wallet action";
inline constexpr std::string_view kTooLarge = "too large";
inline constexpr std::string_view kQuoteExpired = "that quote expired — get a new one";
inline constexpr std::string_view kPickChain = "pick a chain";
inline constexpr std::string_view kBadAddress = "bad address";
inline constexpr std::string_view kEnterAmount = "enter an amount";

bool is_wallet_action(std::string_view action);

// The body that goes out: the page's object, or {} for anything else.
Json wallet_body(const Json& given);

// At most 64 bytes, every one an ASCII letter or digit; the empty text passes, a missing or
// non-string value does not.
bool is_plain_address(const Json* value);

// "$" and the number with exactly two decimals ("$-1.50" for a negative one); "?" when the key
// holds no number.
std::string usd_text(const Json& reply, std::string_view key);

// The confirmation of a withdrawal, or the answer that refuses the body: its chain, then its
// address, then its amount.
std::expected<std::string, std::string_view> withdraw_confirm_text(const Json& body);

// The key a bridge confirmation looks up: `draftId` as sent (uncut), or "" when not a string.
std::string quote_lookup_key(const Json& body);

struct BridgeQuote {
  std::string key;  // `draftId`, cut to 80 characters
  std::string text;
};

// The quote a bridge reply carries, when its `draftId`, `from` and `to` are all strings.
std::optional<BridgeQuote> bridge_quote(const Json& reply);

// Stores a quote's confirm text, emptying the map first when it is full.
void remember_quote(std::unordered_map<std::string, std::string>& quotes, BridgeQuote quote);

}  // namespace zimo
