// The confirmations the core writes itself before funds move, and the checks before them.

#include <gtest/gtest.h>

#include "service/dialog_text.h"
#include "service/wallet_actions.h"

namespace zimo {
namespace {

// Every accepted confirmation ends with this fixed text after a blank line; the accepted cases
// compare head plus tail, so a change to the wording must be mirrored here.
constexpr std::string_view kTail =
    "\n\nNext: approve it in Telegram (@quillmarbot) within 2 minutes — nothing is sent until you "
    "do, unless this address is on your trusted list. Every withdrawal limit still applies.";

TEST(WithdrawConfirm, ChecksChainThenAddressThenAmount) {
  const std::string evm = "0x" + std::string(40, 'a');
  // Each body expects exactly one refusal; when several fields are bad the earliest check wins.
  // The cases show the rules: the chain must be a known lowercase string ("SOL" and 1 fail); the
  // address must be a string with no space, hyphen or non-ASCII letter and at most 64 characters;
  // the amount must be a number or the exact string "all" ("0.05", "ALL" and null fail).
  const struct {
    Json body;
    std::string_view refusal;
  } refused[] = {
      {Json::object(), kPickChain},
      {Json{{"chain", "SOL"}, {"to", "x"}, {"amount", 1}}, kPickChain},
      {Json{{"chain", 1}, {"to", "x"}, {"amount", 1}}, kPickChain},
      // The chain is judged before a broken address and amount.
      {Json{{"chain", "xyz"}, {"to", "a b"}}, kPickChain},
      {Json{{"chain", "sol"}, {"to", "a b"}}, kBadAddress},
      {Json{{"chain", "sol"}, {"to", "a-b"}, {"amount", 1}}, kBadAddress},
      {Json{{"chain", "sol"}, {"to", "äbc"}, {"amount", 1}}, kBadAddress},
      {Json{{"chain", "sol"}, {"to", std::string(65, 'a')}, {"amount", 1}}, kBadAddress},
      {Json{{"chain", "sol"}, {"amount", 1}}, kBadAddress},
      {Json{{"chain", "sol"}, {"to", 12}, {"amount", 1}}, kBadAddress},
      {Json{{"chain", "sol"}, {"to", "abc"}}, kEnterAmount},
      {Json{{"chain", "sol"}, {"to", "abc"}, {"amount", "0.05"}}, kEnterAmount},
      {Json{{"chain", "sol"}, {"to", "abc"}, {"amount", "ALL"}}, kEnterAmount},
      {Json{{"chain", "sol"}, {"to", "abc"}, {"amount", nullptr}}, kEnterAmount},
  };
  for (const auto& c : refused) {
    auto text = withdraw_confirm_text(c.body);
    ASSERT_FALSE(text.has_value()) << c.body.dump();
    EXPECT_EQ(text.error(), c.refusal) << c.body.dump();
  }

  // Heads follow "Withdraw {amount} {asset} on {chain}\nto {address}"; numbers print in shortest
  // form (3 stays "3"), "all" becomes a sentence, and an empty address or negative amount still
  // passes these checks.
  const struct {
    Json body;
    std::string head;
  } accepted[] = {
      {Json{{"chain", "sol"}, {"to", "abc"}, {"amount", 0.05}},
       "Withdraw 0.05 SOL on Solana\nto abc"},
      {Json{{"chain", "ely"}, {"to", "abc"}, {"amount", "all"}},
       "Withdraw everything spendable (HYPE, minus gas) on Elysium\nto abc"},
      {Json{{"chain", "base"}, {"to", evm}, {"amount", 3}}, "Withdraw 3 ETH on Base\nto " + evm},
      {Json{{"chain", "rh"}, {"to", std::string(64, 'Z')}, {"amount", -2.5}},
       "Withdraw -2.5 ETH on Robinhood Chain\nto " + std::string(64, 'Z')},
      {Json{{"chain", "eth"}, {"to", ""}, {"amount", 0.1}}, "Withdraw 0.1 ETH on Ethereum\nto "},
  };
  for (const auto& c : accepted) {
    auto text = withdraw_confirm_text(c.body);
    ASSERT_TRUE(text.has_value()) << c.body.dump();
    EXPECT_EQ(*text, c.head + std::string(kTail));
  }
}

// Any non-object reads as an empty object, while an object comes back unchanged.
TEST(WalletBody, AnythingButAnObjectIsEmpty) {
  for (const Json& given : {Json(nullptr), Json::array({1}), Json("x"), Json(3)})
    EXPECT_EQ(wallet_body(given), Json::object());
  EXPECT_EQ(wallet_body(Json{{"a", 1}}), (Json{{"a", 1}}));
  EXPECT_TRUE(is_wallet_action("withdraw-status"));
  // Action names match exactly: case, underscore against hyphen and a trailing space all count.
  for (auto bad : {"Overview", "withdraw_status", "", "overview "})
    EXPECT_FALSE(is_wallet_action(bad)) << bad;
}

// costPct is printed as a percent as given, 0.4567 becoming "0.46%", and the USD amounts always
// get two decimals.
TEST(BridgeQuote, TextFromTheReplyWithTwoDecimalsAndQuestionMarks) {
  auto quote = bridge_quote(Json{{"draftId", "d1"},
                                 {"from", "Base"},
                                 {"to", "Solana"},
                                 {"costPct", 0.4567},
                                 {"amountInUsd", 100},
                                 {"amountOutUsd", 99.5}});
  ASSERT_TRUE(quote);
  EXPECT_EQ(quote->key, "d1");
  EXPECT_EQ(
      quote->text,
      "Bridge $100.00 from Base to Solana\nYou receive about $99.50 (total cost 0.46%).\n\n"
      "Your own wallets on both sides. Once sent it can't be undone; a failed bridge refunds.");

  // An empty draftId still makes a quote, and missing cost or output fields print as "?".
  auto bare =
      bridge_quote(Json{{"draftId", ""}, {"from", "a"}, {"to", "b"}, {"amountInUsd", -1.5}});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->text.substr(0, bare->text.find("\n\n")),
            "Bridge $-1.50 from a to b\nYou receive about ? (total cost ?).");

  // No quote when draftId is absent or not a string, when from is absent, or when the reply is not
  // an object.
  for (const Json& no_quote :
       {Json{{"from", "a"}, {"to", "b"}}, Json{{"draftId", 1}, {"from", "a"}, {"to", "b"}},
        Json{{"draftId", "x"}, {"to", "b"}}, Json(nullptr)})
    EXPECT_FALSE(bridge_quote(no_quote)) << no_quote.dump();
}

TEST(BridgeQuote, ServiceTextsLoseControlAndDirectionCharacters) {
  // A label that would flip how the rest of the line reads, or start a fake new line.
  auto quote = bridge_quote(Json{{"draftId", "d"},
                                 {"from", "Base\u202Eesab\u2066"},
                                 {"to", "Sol\nana\u200F\x1b[2J\u0085"},
                                 {"amountInUsd", 1}});
  ASSERT_TRUE(quote);
  // Direction marks, newline, NEL and the escape byte are dropped rather than replaced, so the
  // printable tail "[2J" of the escape sequence remains.
  EXPECT_EQ(quote->text.substr(0, quote->text.find('\n')),
            "Bridge $1.00 from Baseesab to Solana[2J");
  // Ordinary non-ASCII letters and emoji pass through untouched.
  EXPECT_EQ(dialog_safe("Ünïcödé 🍌 stays"), "Ünïcödé 🍌 stays");
}

TEST(BridgeQuote, KeysAreCutTo80AndTheMapSweptAt21) {
  std::unordered_map<std::string, std::string> quotes;
  const std::string long_id(81, 'q');
  auto quote = bridge_quote(Json{{"draftId", long_id}, {"from", "a"}, {"to", "b"}});
  remember_quote(quotes, *quote);
  // An 81-character draftId is stored under its first 80 characters.
  EXPECT_EQ(quotes.count(long_id.substr(0, 80)), 1u);
  EXPECT_EQ(quotes.count(quote_lookup_key(Json{{"draftId", long_id}})), 0u);
  // An object without draftId gives the empty key.
  EXPECT_EQ(quote_lookup_key(Json::object()), "");

  // Keys "1" to "20" join the long one, 21 in all; the next remember_quote at 21 entries clears
  // the map before inserting, leaving one entry.
  for (int i = 1; i < 21; ++i)
    remember_quote(quotes, {std::to_string(i), "t"});
  ASSERT_EQ(quotes.size(), 21u);
  remember_quote(quotes, {"1", "again"});  // even a key already held sweeps the rest away
  EXPECT_EQ(quotes.size(), 1u);
  EXPECT_EQ(quotes.at("1"), "again");
}

// 0.125 and 0.375 are exact in binary, so they are true ties: half to even gives 0.12 and 0.38.
// Strings, null and a missing key print "?", and a minus sign follows the dollar sign.
TEST(UsdText, TwoDecimalsRoundedHalfToEven) {
  const struct {
    Json value;
    std::string text;
  } cases[] = {
      {Json(100), "$100.00"}, {Json(0.125), "$0.12"},
      {Json(0.375), "$0.38"}, {Json(1234567.891), "$1234567.89"},
      {Json(-0.5), "$-0.50"}, {Json("1"), "?"},
      {Json(nullptr), "?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(usd_text(Json{{"v", c.value}}, "v"), c.text) << c.value.dump();
  EXPECT_EQ(usd_text(Json::object(), "v"), "?");
}

}  // namespace
}  // namespace zimo
