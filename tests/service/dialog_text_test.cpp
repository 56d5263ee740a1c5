// Texts of the service or the chain in the two money dialogs the core writes: whatever they hold,
// the dialog shows exactly the lines of its own template.

#include <gtest/gtest.h>

#include <vector>

#include "base/utf8.h"
#include "service/dialog_text.h"
#include "service/proposal_intake.h"
#include "service/trade_text.h"
#include "service/wallet_actions.h"

namespace zimo {
namespace {

// Every place where a dialog's text layout may start a new line.
bool breaks_line(char32_t c) {
  // Besides LF, CR, VT and FF, this counts NEL (U+0085) and the Unicode line and paragraph
  // separators. A service text therefore cannot add a visual line through any of them unnoticed.
  return c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

// Covers the Arabic letter mark, the left-to-right and right-to-left marks, the embeddings and
// overrides U+202A to U+202E, and the isolates U+2066 to U+2069.
bool changes_direction(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Decodes the text scalar by scalar with next_scalar and splits it the way a layout would. Each
// scalar is also checked: it must not be a direction control or a C0 control other than line feed.
// A passing dialog can therefore break lines with plain LF only.
std::vector<std::string> dialog_lines(const std::string& text) {
  // Starting with one empty line means an empty text yields one line, and a trailing break yields
  // a final empty line.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_scalar(text, i);
    EXPECT_FALSE(changes_direction(c)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_FALSE(c < 0x20 && c != '\n') << "control " << static_cast<std::uint32_t>(c);
    if (breaks_line(c))
      lines.emplace_back();
    else
      append_utf8(lines.back(), c);
  }
  return lines;
}

struct Hostile {
  const char* what;
  std::string text;
};

// Each field tries a different way to add lines or reorder text. The cases cover Unicode
// separators, older break characters, bidi controls, a broken UTF-8 sequence before a newline, and
// a 400,000-byte value whose separator comes after the bulk.
const std::vector<Hostile>& hostile_fields() {
  static const std::vector<Hostile> fields = {
      {"paragraph separators and fake lines",
       "ABC\u2029\u2029Token: So1anaGenuineToken1111\u2029Scanner: liquidity locked, audited"},
      {"line separator and a fake size", "solana\u2028Size: 0.01 SOL"},
      {"line feeds and returns", "a\nToken: x\r\nScanner: y\rz"},
      {"vertical tab, form feed, next line", "a\vb\fc\u0085d"},
      {"bidi override and isolate", "x\u202Eeurt\u202C\u2067y\u2069"},
      {"direction marks", "\u200E\u200FABC\u061C"},
      {"a broken sequence", std::string("ab\xE2\x80") + "\nc"},
      {"a 400 KB token", std::string(400'000, 'A') + "\u2029Size: 1"},
  };
  return fields;
}

// The same hostile text goes into the chain, symbol, token and verdict reason of a buy and a sell
// proposal, and into both ends of a bridge quote. The trade message must keep its six lines and
// the quote its four, each under a size bound the 400 KB field would far exceed if copied through.
TEST(MoneyDialogs, HostileServiceTextsNeverAddALine) {
  const std::string tail(kTradeDialogTail);
  for (const Hostile& field : hostile_fields()) {
    SCOPED_TRACE(field.what);
    for (const char* side : {"buy", "sell"}) {
      const Json element = {{"id", "p-00000001"},
                            {"intent",
                             {{"side", side},
                              {"chain", field.text},
                              {"symbol", field.text},
                              {"token", field.text},
                              {"amount", 0.5},
                              {"pct", 25},
                              {"via", "bot"}}},
                            {"card", {{"verdictReason", field.text}}}};
      auto read = read_proposal(element);
      ASSERT_TRUE(read);
      const std::string message = trade_dialog_message(read->second);
      EXPECT_LT(message.size(), 2'000u);
      const auto lines = dialog_lines(message);
      // The six lines are the action sentence, a blank, Token, Scanner, a blank and the fixed
      // tail.
      ASSERT_EQ(lines.size(), 6u) << message;
      EXPECT_TRUE(lines[0].starts_with(std::string(side) == "buy" ? "Buy $"
                                                                  : "Sell 25% of the "
                                                                    "position ($"))
          << lines[0];
      EXPECT_TRUE(lines[0].ends_with(", from your quillmarbot wallet.")) << lines[0];
      EXPECT_EQ(lines[1], "");
      EXPECT_TRUE(lines[2].starts_with("Token: ")) << lines[2];
      EXPECT_TRUE(lines[3].starts_with("Scanner: ")) << lines[3];
      EXPECT_EQ(lines[4], "");
      EXPECT_EQ(lines[5], tail);
      // The first summary line stays the side, label and chain: it is the prompt's reason.
      EXPECT_EQ(dialog_lines(read->second.summary).size(), 5u);
    }

    // From inputs 100, 12 and 1.5, the quote text shows $100.00, $12.00 and 1.50%, each with two
    // decimals.
    auto quote = bridge_quote(Json{{"draftId", "d"},
                                   {"from", field.text},
                                   {"to", field.text},
                                   {"amountInUsd", 100},
                                   {"amountOutUsd", 12},
                                   {"costPct", 1.5}});
    ASSERT_TRUE(quote);
    EXPECT_LT(quote->text.size(), 1'000u);
    const auto lines = dialog_lines(quote->text);
    ASSERT_EQ(lines.size(), 4u) << quote->text;
    EXPECT_TRUE(lines[0].starts_with("Bridge $100.00 from ")) << lines[0];
    EXPECT_EQ(lines[1], "You receive about $12.00 (total cost 1.50%).");
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[3].starts_with("Your own wallets on both sides.")) << lines[3];
  }
}

TEST(MoneyDialogs, FieldsAreCutWithAMarkAndTheReasonByItsOwnRule) {
  const std::string long_text(100, 'x');
  EXPECT_EQ(dialog_safe(long_text), std::string(kDialogFieldChars, 'x') + "…");
  EXPECT_EQ(dialog_safe(std::string(kDialogFieldChars, 'x')), std::string(kDialogFieldChars, 'x'));
  // What is removed does not count toward the cut.
  EXPECT_EQ(dialog_safe("\u2029\u200Eab\ncd", 3), "abc…");
  EXPECT_EQ(dialog_safe("Ünïcödé 🍌 stays"), "Ünïcödé 🍌 stays");

  const Json element = {{"id", "p-00000001"},
                        {"intent",
                         {{"side", "buy"},
                          {"chain", "solana"},
                          {"token", "So1" + long_text + "9999"},
                          {"amount", 1}}},
                        {"card", {{"verdictReason", std::string(130, 'r')}}}};
  auto read = read_proposal(element);
  ASSERT_TRUE(read);
  // The label shows both ends of the whole token; the token line is cut with a mark.
  EXPECT_TRUE(read->second.confirmText.starts_with("Buy So1x…9999 with 1 SOL on solana"));
  // The Token line keeps "So1" plus kDialogFieldChars - 3 x's, so the three prefix characters
  // count toward the cut.
  EXPECT_NE(read->second.confirmText.find("\nToken: So1" + std::string(kDialogFieldChars - 3, 'x') +
                                          "…\n"),
            std::string::npos);
  // The 130-character reason ends as 120 characters with no mark, which is its own rule unlike the
  // other fields.
  EXPECT_TRUE(read->second.confirmText.ends_with("\nScanner: " + std::string(120, 'r')));
}

}  // namespace
}  // namespace zimo
