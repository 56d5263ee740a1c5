/*
 * Tests for the trade text helpers and the two-stage trade gate. check_proposal_id and origin_host
 * are checked over accepted and rejected inputs, and the dialog, button and Touch ID reason texts
 * over sample proposals. plan_trade_check decides before any prompt which check a trade needs,
 * from the lock view and whether a secret came with the request. dialog_after_check decides
 * afterwards, from the check that passed and the lock view read again, whether the confirmation
 * dialog is still shown or the trade is refused.
 */
#include <gtest/gtest.h>

#include "app/commands/trade_gate.h"
#include "service/trade_text.h"

namespace zimo {
namespace {

TEST(TradeText, ProposalIds) {
  // By these cases an id of 8 to 80 bytes of letters, digits, '-' and '_' passes unchanged;
  // shorter, longer, empty, or holding a space, slash, query characters or bytes above ASCII fails
  // with "bad id".
  const std::vector<std::pair<std::string, bool>> cases = {
      {"abcd1234", true},
      {"A-b_C-d_", true},
      {std::string(80, 'z'), true},
      {"abc1234", false},  // 7 bytes
      {std::string(81, 'z'), false},
      {"abcd 1234", false},
      {"abcd/../x", false},
      {"abcd1234?x=1", false},
      {"abcd123\xC3\xA9", false},
      {"", false},
  };
  for (const auto& [id, ok] : cases) {
    auto checked = check_proposal_id(id);
    EXPECT_EQ(checked.has_value(), ok) << id;
    if (checked)
      EXPECT_EQ(*checked, id);
    else
      EXPECT_EQ(checked.error(), "bad id");
  }
}

TEST(TradeText, OwnWalletRefusalNamesTheHost) {
  EXPECT_EQ(own_wallet_refusal("https://quillmar.trade"),
            "this trade signs with your own wallet — finish it in the Marlode on quillmar.trade");
  // The host is the origin without scheme, port and path; IPv6 brackets stay, and a bare host
  // comes back as is.
  for (auto [origin, host] :
       std::vector<std::pair<std::string, std::string>>{{"http://127.0.0.1:18481", "127.0.0.1"},
                                                        {"https://a.example/path", "a.example"},
                                                        {"https://[::1]:8443", "[::1]"},
                                                        {"quillmar.trade", "quillmar.trade"}})
    EXPECT_EQ(origin_host(origin), host) << origin;
}

TEST(TradeText, DialogAndPrompt) {
  // The Touch ID reason takes only the first line of the first text, while the dialog shows the
  // second text and adds the note that a sent order cannot be cancelled.
  PendingProposal buy{"BUY $ABC on solana\nSize: 0.5 SOL", "Buy $ABC with 0.5 SOL.", false, true,
                      true};
  EXPECT_EQ(trade_dialog_message(buy),
            "Buy $ABC with 0.5 SOL.\n\nThis sends the order to your quillmarbot wallet right away. "
            "Once it's sent it can't be cancelled; you can sell afterwards.");
  EXPECT_EQ(trade_button_label(buy), "Buy now");
  EXPECT_EQ(trade_touch_id_reason(buy), "confirm a trade: BUY $ABC on solana");

  // The label follows the flag set at intake, not the summary's first bytes.
  PendingProposal sell{"BUYBACK x", "Sell …", false, true, false};
  EXPECT_EQ(trade_button_label(sell), "Sell now");
  EXPECT_EQ(trade_touch_id_reason(sell), "confirm a trade: BUYBACK x");
  // A proposal with an empty summary falls back to "a trade" in the reason.
  EXPECT_EQ(trade_touch_id_reason(PendingProposal{}), "confirm a trade: a trade");
}

// Builds a lock view that by default has a vault and is unlocked, with the two policy flags given.
LockView lock_with(bool every_trade, bool touch_id, bool unlocked = true, bool vault = true) {
  LockView lock;
  lock.vault = vault;
  lock.unlocked = unlocked;
  lock.policy.everyTrade = every_trade;
  lock.policy.touchId = touch_id;
  return lock;
}

TEST(TradeGate, FirstLook) {
  using P = TradeCheckPlan;
  struct Case {
    LockView lock;
    bool secret;
    std::expected<P, std::string> plan;
  };
  // Locked or vault-less refuses first with E_LOCKED, even with a secret. With everyTrade off
  // nothing is asked. With it on, a given secret means the PIN is verified, otherwise Touch ID if
  // enabled, otherwise E_NEED_PIN.
  const std::vector<Case> cases = {
      {lock_with(false, false), true, P::NotAsked},  // a given secret is ignored
      {lock_with(false, true), false, P::NotAsked},
      {lock_with(true, true), true, P::VerifyPin},  // the secret comes before Touch ID
      {lock_with(true, true), false, P::TouchId},
      {lock_with(true, false), false, std::unexpected("E_NEED_PIN")},
      {lock_with(true, false), true, P::VerifyPin},
      {lock_with(false, false, false), true, std::unexpected("E_LOCKED")},
      {lock_with(false, false, true, false), false, std::unexpected("E_LOCKED")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(plan_trade_check(cases[i].lock, cases[i].secret), cases[i].plan) << "case " << i;
}

TEST(TradeGate, SecondLook) {
  using C = TradeCheck;
  struct Case {
    LockView lock;
    C passed;
    std::expected<bool, std::string> dialog;
  };
  // Locked or vault-less still refuses with E_LOCKED. With everyTrade off the dialog is shown
  // whatever check passed. With it on, a PIN check still shows the dialog, a Touch ID pass
  // replaces the dialog only while touchId is still on, and having asked nothing is refused with
  // E_NEED_PIN.
  const std::vector<Case> cases = {
      {lock_with(false, false), C::NotAsked, true},
      {lock_with(false, true), C::TouchId, true},  // turned off meanwhile: the dialog is back
      {lock_with(true, false), C::Pin, true},
      {lock_with(true, true), C::Pin, true},
      {lock_with(true, true), C::TouchId, false},
      {lock_with(true, false), C::TouchId, std::unexpected("E_NEED_PIN")},
      {lock_with(true, true), C::NotAsked, std::unexpected("E_NEED_PIN")},  // turned on meanwhile
      {lock_with(true, true, false), C::Pin, std::unexpected("E_LOCKED")},
      {lock_with(true, true, true, false), C::Pin, std::unexpected("E_LOCKED")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(dialog_after_check(cases[i].lock, cases[i].passed), cases[i].dialog) << "case " << i;
}

}  // namespace
}  // namespace zimo
