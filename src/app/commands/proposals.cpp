#include "app/commands/proposals.h"

#include "app/commands/trade_gate.h"
#include "app/session/guards.h"
#include "app/session/secret_check.h"
#include "app/session/vault_work.h"
#include "lock/secret_rules.h"
#include "lock/touch_id.h"
#include "service/api.h"
#include "service/proposal_intake.h"
#include "service/trade_text.h"

namespace zimo {

namespace {

// Under the lock rather than from its copy: a check under way is waited for, and its outcome
// decides.
LockView read_trade_lock(App& app) {
  return app.core->vault_state.with([](LockState& s) { return view_of(s); });
}

std::optional<PendingProposal> find_proposal(App& app, const std::string& id) {
  return app.core->proposals.with([&](ProposalMap& map) -> std::optional<PendingProposal> {
    auto it = map.find(id);
    if (it == map.end())
      return std::nullopt;
    return it->second;
  });
}

void drop_proposal(App& app, const std::string& id) {
  app.core->proposals.with([&](ProposalMap& map) { map.erase(id); });
}

Reply send_action(App& app, const SecretString& token, const std::string& id,
                  std::string_view action) {
  auto reply = post_json(*app.core->client, token, std::string(kProposalsPath) + id,
                         Json{{"action", action}});
  if (!reply)
    return std::unexpected(api_error(app, std::move(reply.error())));
  drop_proposal(app, id);
  return std::move(*reply);
}

// `verify_pin_for_trade`: the secret against the vault, under the vault lock for its whole
// length; a wrong one counts towards the back-off and the wipe like any other entry.
std::expected<void, std::string> verify_pin_for_trade(App& app, const SecretString& secret) {
  return run_secret_check(app, OnRefusal::EmitLock,
                          [&](Keychain& keychain, LockState& state,
                              std::uint64_t now) -> std::expected<void, LockError> {
                            if (!state.unlocked || !state.vault)
                              return std::unexpected(LockError{LockError::Locked{}});
                            // The data key it answers zeroes itself as it goes out of scope.
                            auto dek = verify_secret(keychain, state, secret.view(), now);
                            if (!dek)
                              return std::unexpected(dek.error());
                            return {};
                          });
}

// The per-trade check; how it passed, or the error string.
std::expected<TradeCheck, std::string> run_trade_check(App& app, TradeCheckPlan plan,
                                                       std::optional<SecretString>& secret,
                                                       const PendingProposal& proposal) {
  switch (plan) {
    case TradeCheckPlan::NotAsked:
      return TradeCheck::NotAsked;
    case TradeCheckPlan::VerifyPin: {
      if (auto checked = verify_pin_for_trade(app, *secret); !checked)
        return std::unexpected(std::move(checked.error()));
      return TradeCheck::Pin;
    }
    case TradeCheckPlan::TouchId: {
      std::string reason = trade_touch_id_reason(proposal);
      ZIMO_TRY(answer, run_blocking(app, [&] {
                 return touch_id_prompt(app.platform.biometrics, app.clock(), reason);
               }));
      if (answer != TouchIdResult::Ok)
        return std::unexpected(std::string(kErrNeedPin));
      return TradeCheck::TouchId;
    }
  }
  return std::unexpected(std::string(kErrNeedPin));
}

}  // namespace

Reply confirm_proposal(App& app, const Call& call) {
  ZIMO_TRY(id, call.args.text("id"));
  ZIMO_TRY(secret, secret_or_null_arg(call.args, "secret"));

  // What is confirmed is the core's own record of the proposal, never anything of the page's.
  std::optional<PendingProposal> proposal = find_proposal(app, id);
  if (!proposal)
    return std::unexpected(std::string(kUnknownProposal));
  if (!proposal->viaBot)
    return std::unexpected(own_wallet_refusal(app.origin));
  if (proposal->needsOverride)
    return std::unexpected(std::string(kNeedsOverride));

  ZIMO_TRY(plan, plan_trade_check(read_trade_lock(app), secret.has_value()));
  ZIMO_TRY(passed, run_trade_check(app, plan, secret, *proposal));
  // The policy or the lock may have changed while the check waited.
  ZIMO_TRY(dialog, dialog_after_check(read_trade_lock(app), passed));
  ZIMO_TRY(token, session_token(app));

  if (dialog) {
    std::string message = trade_dialog_message(*proposal);
    std::string ok_text(trade_button_label(*proposal));
    ZIMO_TRY(chosen, run_blocking(app, [&] {
               return app.platform.dialogs.confirm(std::string(kTradeDialogTitle), message, ok_text,
                                                   std::string(kTradeCancelLabel));
             }));
    if (!chosen)
      return Json{{"cancelled", true}};
  }

  app.core->vault_state.with([&](LockState& s) {
    if (s.unlocked)
      s.last_activity = app.now_ms();
  });
  ZIMO_TRY(checked, check_proposal_id(id));
  return send_action(app, token, checked, "confirm");
}

Reply cancel_proposal(App& app, const Call& call) {
  ZIMO_TRY(id, call.args.text("id"));
  ZIMO_TRY(token, session_token(app));
  ZIMO_TRY(checked, check_proposal_id(id));
  return send_action(app, token, checked, "cancel");
}

void register_proposal_commands(CommandTable& table) {
  table.add("confirm_proposal", RunsOn::Task, confirm_proposal);
  table.add("cancel_proposal", RunsOn::Task, cancel_proposal);
}

}  // namespace zimo
