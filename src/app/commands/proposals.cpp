#include "app/commands/proposals.h"

#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/commands/trade_gate.h"
#include "app/session/after_wipe.h"
#include "app/session/vault_work.h"
#include "lock/secret_rules.h"
#include "lock/touch_id.h"
#include "service/api.h"
#include "service/proposal_intake.h"
#include "service/trade_text.h"

namespace zimo {

namespace {

TradeLock read_trade_lock(App& app) {
  return app.core->vault_state.with([](LockState& s) {
    return TradeLock{s.vault.has_value(), s.unlocked, s.vault ? s.vault->policy : Policy{}};
  });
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

// Stand-in until the shared secret-check runner lands.
std::expected<void, std::string> check_trade_secret(App& app, const SecretString& secret) {
  std::optional<SecretString> token_before =
      app.core->vault_state.with([](LockState& s) { return clone_token(s); });
  Keychain& keychain = app.platform.keychain;
  ZIMO_TRY(outcome, run_blocking(app, [&]() -> std::expected<void, LockError> {
             return app.core->vault_state.with([&](LockState& s) -> std::expected<void, LockError> {
               if (!s.unlocked || !s.vault)
                 return std::unexpected(LockError{LockError::Locked{}});
               auto dek = verify_secret(keychain, s, secret.view(), now_ms(app.clock()));
               if (!dek)
                 return std::unexpected(dek.error());
               return {};
             });
           }));
  if (outcome)
    return {};
  if (std::holds_alternative<LockError::Wiped>(outcome.error().kind)) {
    after_wipe(app, std::move(token_before));
    return std::unexpected(std::string(kErrWiped));
  }
  emit_lock(app, std::nullopt);
  return std::unexpected(lock_error_code(outcome.error()));
}

// The per-trade check; how it passed, or the error string.
std::expected<TradeCheck, std::string> run_trade_check(App& app, TradeCheckPlan plan,
                                                       std::optional<SecretString>& secret,
                                                       const PendingProposal& proposal) {
  switch (plan) {
    case TradeCheckPlan::NotAsked:
      return TradeCheck::NotAsked;
    case TradeCheckPlan::VerifyPin: {
      if (auto checked = check_trade_secret(app, *secret); !checked)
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
