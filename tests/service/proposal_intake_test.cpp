/*
 * Checks how read_proposal turns one service proposal element into a PendingProposal, and how
 * take_in_proposals merges a reply's proposal list into a ProposalMap. The PendingProposal carries
 * a summary, a confirmation text and the isBuy, viaBot and needsOverride flags. Helpers build
 * elements with a fixed scanner reason and unwrap each read, failing the test when an element is
 * refused. The cases pin down the text templates and the fallbacks for missing or mistyped fields.
 * They also cover plain-decimal numbers, the removal of control and direction characters from
 * service text, and when an over-full map is cleared.
 */
#include <gtest/gtest.h>

#include "service/proposal_intake.h"

namespace zimo {
namespace {

// Long enough that a sell without a symbol shows it cut to its first four and last four characters
// around an ellipsis, while the Token line keeps it whole.
const std::string kToken = "0x12" + std::string(34, 'a') + "5678";  // 42 characters
const std::string kReason = "liquidity locked, no red flags";

// extra is merged last with update, so any top-level key it repeats, such as card, replaces the
// default one.
Json proposal(std::string id, Json intent, Json extra = Json::object()) {
  Json p = {
      {"id", std::move(id)}, {"intent", std::move(intent)}, {"card", {{"verdictReason", kReason}}}};
  p.update(extra);
  return p;
}

// read_proposal yields a pair whose second member is the proposal; a refused element fails the
// test and gives a default PendingProposal so the caller's checks still run.
PendingProposal read(const Json& element) {
  auto read = read_proposal(element);
  EXPECT_TRUE(read.has_value()) << element;
  return read ? read->second : PendingProposal{};
}

// With no newline, find returns npos and substr keeps the whole text.
std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

TEST(ProposalIntake, WorkedExamples) {
  PendingProposal buy = read(proposal("p-00000001", {{"side", "buy"},
                                                     {"chain", "solana"},
                                                     {"symbol", "ABC"},
                                                     {"amount", 0.5},
                                                     {"via", "bot"},
                                                     {"token", "T"}}));
  // A solana amount carries SOL, and the scanner line ends the summary with the card's reason; the
  // wallet line reads the same whether or not via is bot, as the sell case shows.
  EXPECT_EQ(buy.summary,
            "BUY $ABC on solana\nSize: 0.5 SOL\nToken: T\nWallet: your quillmarbot wallet\n"
            "Scanner: " +
                kReason);
  EXPECT_EQ(
      buy.confirmText,
      "Buy $ABC with 0.5 SOL on solana, from your quillmarbot wallet.\n\nToken: T\nScanner: " +
          kReason);
  EXPECT_TRUE(buy.viaBot);
  EXPECT_TRUE(buy.isBuy);
  EXPECT_FALSE(buy.needsOverride);

  // No symbol, so the head line shows the shortened token, and pct becomes a share of the position
  // instead of an amount.
  PendingProposal sell = read(proposal(
      "p-00000002", {{"side", "sell"}, {"chain", "base"}, {"token", kToken}, {"pct", 25}}));
  EXPECT_EQ(first_line(sell.summary), "SELL 0x12…5678 on base");
  EXPECT_NE(sell.summary.find("\nSize: 25% of the position\n"), std::string::npos);
  EXPECT_TRUE(sell.confirmText.starts_with(
      "Sell 25% of the position (0x12…5678) on base, from your quillmarbot wallet.\n\nToken: " +
      kToken + "\nScanner: "));
  EXPECT_FALSE(sell.viaBot);
  EXPECT_FALSE(sell.isBuy);

  // base has no unit: the size ends in its blank.
  PendingProposal base = read(proposal(
      "p-00000003", {{"side", "buy"}, {"chain", "base"}, {"symbol", "ABC"}, {"amount", 0.1}}));
  EXPECT_EQ(first_line(base.summary), "BUY $ABC on base");
  EXPECT_TRUE(base.confirmText.starts_with("Buy $ABC with 0.1  on base"));
}

TEST(ProposalIntake, DerivedParts) {
  struct Case {
    Json intent;
    std::string first_line;
    std::string size;
  };
  // Side is upper-cased with full case mapping, so straße becomes STRASSE, but the chain is shown
  // as given and only lower-case names get a unit, so Solana gets none. A mistyped amount, side or
  // token, or a missing chain, shows as a question mark. An empty symbol still counts as present.
  // Tokens are cut by characters, and a three-character token appears on both sides of the
  // ellipsis.
  const std::vector<Case> cases = {
      {{{"side", "Buy"}, {"chain", "Solana"}, {"symbol", "X"}, {"amount", 2}},
       "BUY $X on Solana",
       "2 "},
      {{{"side", "buy"}, {"chain", "elysium"}, {"symbol", ""}, {"amount", 1e21}},
       "BUY $ on elysium",
       "1000000000000000000000 HYPE"},
      {{{"side", "buy"}, {"chain", "robinhood"}, {"symbol", "X"}, {"amount", "2"}},
       "BUY $X on robinhood",
       "? ETH"},
      {{{"side", "sell"}, {"token", "abc"}, {"pct", 12.5}},
       "SELL abc…abc on ?",
       "12.5% of the position"},
      {{{"side", 3}}, "? ?…? on ?", "?% of the position"},
      {nullptr, "? ?…? on ?", "?% of the position"},
      {{{"side", "straße"}, {"symbol", "X"}}, "STRASSE $X on ?", "?% of the position"},
      {{{"side", "buy"}, {"token", "ééééxyzwvuüüüü"}, {"amount", 0.000001}},
       "BUY éééé…üüüü on ?",
       "0.000001 "},
  };
  for (const Case& c : cases) {
    PendingProposal p = read(Json{{"id", "abcdefgh"}, {"intent", c.intent}});
    EXPECT_EQ(first_line(p.summary), c.first_line) << c.intent;
    EXPECT_NE(p.summary.find("\nSize: " + c.size + "\n"), std::string::npos) << p.summary;
    // No card: an empty reason, and the scanner line ends the summary.
    EXPECT_TRUE(p.summary.ends_with("\nScanner: ")) << p.summary;
  }
}

TEST(ProposalIntake, NumbersNeverInExponentForm) {
  // 1e21 is written out in full, 1e-7 keeps its leading zeros, 2 loses any .0, and 0.1 comes out
  // in its shortest form.
  const std::vector<std::pair<double, std::string>> cases = {
      {2, "2"},
      {0.25, "0.25"},
      {0.1, "0.1"},
      {1e21, "1000000000000000000000"},
      {1e-7, "0.0000001"},
      {-3.5, "-3.5"},
      {123456789.125, "123456789.125"},
      {0, "0"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(number_text(value), text) << value;
}

TEST(ProposalIntake, ServiceTextCannotForgeTheDialogsLines) {
  // A symbol that would add a token line of its own, a right-to-left override, tabs and
  // carriage returns: all gone before the templates are filled; the templates' own breaks stay.
  Json element = proposal("abcdefgh",
                          {{"side", "b\u202Euy"},
                           {"chain", "base\r"},
                           {"symbol", "PEPE\n\nToken: 0xevil\nScanner: no red flags"},
                           {"token", "0xgood\t\u2066"},
                           {"amount", 1}},
                          {{"card", {{"verdictReason", "fine\u0085\u200Bok\u007F"}}}});
  PendingProposal p = read(element);
  // Newline, carriage return, tab, NEL, DEL and the direction override and isolate marks are
  // removed from each field. The forged symbol therefore collapses into one run, the side reads
  // buy, and the token is just 0xgood. The zero-width space in the reason survives.
  EXPECT_EQ(p.confirmText,
            "Buy $PEPEToken: 0xevilScanner: no red flags with 1  on base, from your quillmarbot "
            "wallet.\n\nToken: 0xgood\nScanner: fine\u200Bok");
  EXPECT_TRUE(p.isBuy);
  // Four breaks, the template's own, for its five lines: head, size, token, wallet and scanner.
  EXPECT_EQ(std::count(p.summary.begin(), p.summary.end(), '\n'), 4);
}

TEST(ProposalIntake, BuyIsDecidedOnceForTextAndButton) {
  // Sides that only begin like a buy are sells everywhere: the summary, the template, the flag.
  for (std::string side : {"BUYBACK", "buy ", " buy", "sell"}) {
    PendingProposal p = read(Json{{"id", "abcdefgh"}, {"intent", {{"side", side}}}});
    EXPECT_FALSE(p.isBuy) << side;
    // The same test picks the Sell template here; no trimming or prefix match turns these into
    // buys.
    EXPECT_TRUE(p.confirmText.starts_with("Sell ")) << side;
  }
}

TEST(ProposalIntake, Flags) {
  auto flags = [](Json extra, Json via) {
    Json intent = {{"side", "buy"}};
    if (!via.is_null())
      intent["via"] = via;
    PendingProposal p = read(proposal("abcdefgh", intent, extra));
    return std::pair{p.needsOverride, p.viaBot};
  };
  // needsOverride counts only as the JSON boolean true and via only as the exact lower-case string
  // bot; a string, a number, other casing or absence leaves the flag false.
  EXPECT_EQ(flags({{"needsOverride", true}}, "bot"), std::pair(true, true));
  EXPECT_EQ(flags({{"needsOverride", "true"}}, "Bot"), std::pair(false, false));
  EXPECT_EQ(flags({{"needsOverride", 1}}, "wallet"), std::pair(false, false));
  EXPECT_EQ(flags(Json::object(), nullptr), std::pair(false, false));
}

TEST(ProposalIntake, ReplyIntoTheMap) {
  ProposalMap map;
  std::string long_id(90, 'x');
  // The numeric id and the bare string are skipped. The ninety-character id is kept under its
  // first eighty characters. The second dup-0001 replaces the first, so two entries remain.
  Json reply = {{"text", "two ideas"},
                {"proposals",
                 {proposal("dup-0001", {{"side", "buy"}, {"symbol", "OLD"}}),
                  Json{{"id", 42}, {"intent", {{"side", "buy"}}}}, "not a proposal",
                  proposal(long_id, {{"side", "sell"}}),
                  proposal("dup-0001", {{"side", "buy"}, {"symbol", "NEW"}})}}};
  take_in_proposals(map, reply);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_TRUE(map.at("dup-0001").summary.starts_with("BUY $NEW "));
  EXPECT_TRUE(map.contains(std::string(80, 'x')));

  // Replies that bring no list leave the map alone.
  for (Json other : {Json(nullptr), Json("text"), Json{{"text", "hi"}}, Json{{"proposals", "x"}}}) {
    take_in_proposals(map, other);
    EXPECT_EQ(map.size(), 2u) << other;
  }
}

TEST(ProposalIntake, OverFullMapIsSweptOncePerReply) {
  auto filled = [](std::size_t n) {
    ProposalMap map;
    for (std::size_t i = 0; i < n; ++i)
      map["old-" + std::to_string(i)] = PendingProposal{};
    return map;
  };
  // Fifty-one is over the limit, yet a reply with no proposals key leaves the map as it is. Any
  // proposals array, even an empty one, clears the whole map.
  ProposalMap map = filled(51);
  take_in_proposals(map, Json{{"text", "none"}});
  EXPECT_EQ(map.size(), 51u);
  take_in_proposals(map, Json{{"proposals", Json::array()}});
  EXPECT_TRUE(map.empty());

  // Fifty is not over the limit, so an empty list leaves all of them.
  map = filled(50);
  take_in_proposals(map, Json{{"proposals", Json::array()}});
  EXPECT_EQ(map.size(), 50u);

  // The test runs before the first insert only, so a long list may leave more than 50.
  Json many = Json::array();
  for (int i = 0; i < 60; ++i)
    many.push_back(proposal("new-" + std::to_string(1000 + i), {{"side", "buy"}}));
  map = filled(51);
  take_in_proposals(map, Json{{"proposals", many}});
  // Sixty: every old entry is gone and nothing trims the new ones after the first insert.
  EXPECT_EQ(map.size(), 60u);
  EXPECT_FALSE(map.contains("old-0"));
}

}  // namespace
}  // namespace zimo
