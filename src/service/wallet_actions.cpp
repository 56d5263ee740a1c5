/*
 * Checks a wallet action's name and body, and writes the withdrawal and bridge confirmation texts
 * from checked or service-sent values. A withdrawal body is checked chain first, then address,
 * then amount, and the first failure is returned. A bridge reply becomes a key and text that
 * remember_quote stores in a map it bounds. quote_lookup_key reads the key a later confirmation
 * body carries.
 */
#include "service/wallet_actions.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/utf8.h"
#include "service/api.h"
#include "service/dialog_text.h"

namespace zimo {

namespace {

// code is matched against the body's "chain", name is shown in the text, and unit follows the
// amount.
struct WithdrawChain {
  std::string_view code;
  std::string_view name;
  std::string_view unit;
};

constexpr std::array<WithdrawChain, 5> kWithdrawChains = {{
    {"rh", "Robinhood Chain", "ETH"},
    {"base", "Base", "ETH"},
    {"sol", "Solana", "SOL"},
    {"ely", "Elysium", "HYPE"},
    {"eth", "Ethereum", "ETH"},
}};

// Callers check is_number first. Fixed two decimals, so 12.5 gives "12.50" and 3 gives "3.00".
std::string two_decimals(const Json& number) {
  return fmt::format("{:.2f}", number.get<double>());
}

// The pointer refers into `value` and lives only as long as it does. It is nullptr for a missing
// member or one that is not a string.
const std::string* string_member(const Json& value, std::string_view key) {
  const Json* member = json_member(value, key);
  return member && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

}  // namespace

bool is_wallet_action(std::string_view action) {
  return std::ranges::find(kWalletActions, action) != kWalletActions.end();
}

Json wallet_body(const Json& given) {
  // Arrays, strings, numbers and null all become an empty object.
  return given.is_object() ? given : Json::object();
}

bool is_plain_address(const Json* value) {
  if (!value || !value->is_string())
    return false;
  const auto& text = value->get_ref<const std::string&>();
  // Comparing plain chars rejects any byte outside ASCII letters and digits. The size check lets
  // the empty string through.
  return text.size() <= kPlainAddressMaxBytes && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

std::string usd_text(const Json& reply, std::string_view key) {
  const Json* value = json_member(reply, key);
  if (!value || !value->is_number())
    return "?";
  return "$" + two_decimals(*value);
}

std::expected<std::string, std::string_view> withdraw_confirm_text(const Json& body) {
  const std::string* code = string_member(body, "chain");
  // A missing or non-string chain matches no entry, so it gets kPickChain.
  const auto chain = std::ranges::find_if(
      kWithdrawChains, [&](const WithdrawChain& c) { return code && *code == c.code; });
  if (chain == kWithdrawChains.end())
    return std::unexpected(kPickChain);
  const Json* to = json_member(body, "to");
  if (!is_plain_address(to))
    return std::unexpected(kBadAddress);
  const Json* amount = json_member(body, "amount");
  std::string amount_text;
  // Only the exact string "all" means everything. "All" or "10" as a string gets kEnterAmount.
  if (amount && amount->is_number())
    amount_text = fmt::format("{} {}", to_compact(*amount), chain->unit);
  else if (amount && amount->is_string() && amount->get_ref<const std::string&>() == "all")
    amount_text = fmt::format("everything spendable ({}, minus gas)", chain->unit);
  else
    return std::unexpected(kEnterAmount);
  // The address goes in as it is, because is_plain_address held it to letters and digits.
  return fmt::format(
      "Withdraw {} on {}\nto {}\n\nNext: approve it in Telegram (@quillmarbot) within 2 minutes — "
      "nothing is sent until you do, unless this address is on your trusted list. Every "
      "withdrawal limit still applies.",
      amount_text, chain->name, to->get_ref<const std::string&>());
}

std::string quote_lookup_key(const Json& body) {
  const std::string* id = string_member(body, "draftId");
  return id ? *id : std::string();
}

std::optional<BridgeQuote> bridge_quote(const Json& reply) {
  const std::string* id = string_member(reply, "draftId");
  const std::string* from = string_member(reply, "from");
  const std::string* to = string_member(reply, "to");
  // Only the id and the two chain names are required. A missing amount or costPct shows as "?".
  if (!id || !from || !to)
    return std::nullopt;
  const Json* cost_pct = json_member(reply, "costPct");
  const std::string cost =
      cost_pct && cost_pct->is_number() ? two_decimals(*cost_pct) + "%" : std::string("?");
  // The chain names go through dialog_safe, and the key is cut by cut_chars to kQuoteKeyMaxChars.
  return BridgeQuote{
      cut_chars(*id, kQuoteKeyMaxChars),
      fmt::format("Bridge {} from {} to {}\nYou receive about {} (total cost {}).\n\nYour own "
                  "wallets on both sides. Once sent it can't be undone; a failed bridge refunds.",
                  usd_text(reply, "amountInUsd"), dialog_safe(*from), dialog_safe(*to),
                  usd_text(reply, "amountOutUsd"), cost)};
}

void remember_quote(std::unordered_map<std::string, std::string>& quotes, BridgeQuote quote) {
  // The map is cleared once it holds 21 entries, even when the new key is already there, so 21
  // held leaves 1 after the insert. insert_or_assign lets a repeated draftId replace its text.
  if (quotes.size() >= kQuotesHeldMax)
    quotes.clear();
  quotes.insert_or_assign(std::move(quote.key), std::move(quote.text));
}

}  // namespace zimo
