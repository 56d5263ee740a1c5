#include "app/session/session_events.h"

#include "app/commands/link.h"
#include "lock/keychain_items.h"
#include "lock/vault_store.h"
#include "service/lock_report.h"

namespace zimo {

Json linked_lost(std::string_view why) {
  return Json{{"linked", false}, {"why", std::string(why)}};
}

Json linked_done(Json device) {
  return Json{{"device", std::move(device)}, {"linked", true}};
}

void wallet_lock(App& app, std::string_view reason) {
  // The user closed the wallet or the app locked: an open still waiting for the service stores
  // nothing. A session that ran its course ("idle", "expired") says nothing of a newer open.
  if (reason == "closed" || reason == "locked")
    app.core->wallet_gen.fetch_add(1);
  bool had = app.core->wallet_session.with([](std::optional<WalletSession>& session) {
    bool open = session.has_value();
    session.reset();
    return open;
  });
  if (had)
    app.shell().emit("wallet_locked", Json(std::string(reason)));
  app.core->bridge_quotes.with([](auto& quotes) { quotes.clear(); });
}

void end_session(App& app, PendingLink link) {
  app.core->stream_gen.fetch_add(1);
  app.core->wallet_gen.fetch_add(1);
  app.clock().wake();  // a stream asleep in its back-off ends now
  if (link == PendingLink::Cancel)
    cancel_link(app);
  app.core->proposals.with([](auto& proposals) { proposals.clear(); });
}

void unlink_rejected(App& app, std::string_view message) {
  Keychain& keychain = app.platform.keychain;
  app.core->vault_state.with([&](LockState& state) {
    if (state.token) {
      state.token->clear();
      state.token.reset();
    }
    if (state.vault) {
      state.vault->tok.reset();
      (void)save_vault(keychain, state);  // the token is gone from memory whatever happens here
    }
    // The service refused it anyway.
    if (keychain_delete(keychain, KeychainItem::DeviceToken))
      state.plain_token = false;
  });
  end_session(app, PendingLink::Keep);
  app.shell().emit("linked", linked_lost(message));
}

void report_lock_method(App& app) {
  struct Report {
    SecretString token;
    SecretKind kind;
    bool touch_id;
  };
  auto report = app.core->vault_state.with([](LockState& state) -> std::optional<Report> {
    if (!state.vault || !state.token)
      return std::nullopt;
    return Report{*state.token, state.vault->kind, state.vault->policy.touchId};
  });
  if (!report)
    return;
  app.runtime.spawn([core = app.core, report = std::move(*report)] {
    send_lock_method(*core->client, report.token, report.kind, report.touch_id);
  });
}

}  // namespace zimo
