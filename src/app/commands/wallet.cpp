/*
 * Carries the wallet's step-up session from opening to use. `wallet_open` gets the data key
 * through the secret check (a given secret, or the quick key after a Touch ID prompt) and derives
 * a key pair from it. It signs the service's challenge nonce with that pair and stores the
 * returned step-up token as the session, unless `wallet_gen` moved meanwhile. `wallet_call` stamps
 * and reads that session, asks for a native confirmation for a withdraw or a bridge confirm, and
 * sends the action with the token in a header. Bridge replies leave quotes in
 * `Core::bridge_quotes` for a later confirm's dialog text; `wallet_state` and `wallet_enable` send
 * the public half of the derived key.
 */
#include "app/commands/wallet.h"

#include "app/session/guards.h"
#include "app/session/secret_check.h"
#include "app/session/session_events.h"
#include "app/session/vault_work.h"
#include "lock/secret_rules.h"
#include "lock/touch_id.h"
#include "lock/vault_store.h"
#include "service/api.h"
#include "service/wallet_actions.h"
#include "service/wallet_key.h"
#include "service/wallet_session.h"
#include "service/wallet_step_up.h"

namespace zimo {

namespace {

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The wallet key's public half while the data key is held; none without it.
std::optional<std::string> held_pubkey(const LockState& state) {
  // The key pair is derived from the data key, so an unlocked state without it has no public half
  // to give.
  if (!state.dek)
    return std::nullopt;
  return wallet_pubkey_b64(*state.dek);
}

// The session's token after stamping its use; none when no session is live.
std::optional<SecretString> use_session(App& app, std::uint64_t now) {
  // The liveness check, the stamp and the read share one hold of the session lock, so the token
  // returned belongs to the session just found live.
  return app.core->wallet_session.with(
      [&](std::optional<WalletSession>& s) -> std::optional<SecretString> {
        if (!wallet_session_live(s, now))
          return std::nullopt;
        s->lastUse = now;
        return s->token;
      });
}

// The title views one of the fixed title constants; the text is owned, since it is built from the
// body or copied out of the quote map.
struct Confirmation {
  std::string_view title;
  std::string text;
};

// The confirmation the action needs before it goes out, none when it needs none, or the
// refusal of the body.
std::expected<std::optional<Confirmation>, std::string> confirmation_for(App& app,
                                                                         std::string_view action,
                                                                         const Json& body) {
  // A withdraw always needs a confirmation; a body whose text cannot be built refuses the whole
  // call before any dialog.
  if (action == "withdraw") {
    auto text = withdraw_confirm_text(body);
    if (!text)
      return fail(text.error());
    return Confirmation{kWithdrawTitle, std::move(*text)};
  }
  const Json* op = json_member(body, "op");
  // A bridge confirm shows the quote text that an earlier bridge reply left under the same lookup
  // key; with no entry for that key, the call fails as an expired quote.
  if (action == "bridge" && op && op->is_string() &&
      op->get_ref<const std::string&>() == "confirm") {
    const std::string key = quote_lookup_key(body);
    auto text = app.core->bridge_quotes.with([&](auto& quotes) -> std::optional<std::string> {
      auto found = quotes.find(key);
      if (found == quotes.end())
        return std::nullopt;
      return found->second;
    });
    if (!text)
      return fail(kQuoteExpired);
    return Confirmation{kBridgeTitle, std::move(*text)};
  }
  // Every other action goes out without a dialog.
  return std::nullopt;
}

}  // namespace

std::expected<Key32, LockError> wallet_key_for_open(Keychain& keychain, LockState& state,
                                                    const std::optional<SecretString>& secret,
                                                    bool touch_ok, std::uint64_t now) {
  if (!state.vault || !state.unlocked)
    return std::unexpected(LockError{LockError::Locked{}});
  if (secret)
    return verify_secret(keychain, state, secret->view(), now);
  // The prompt was answered outside this lock, so the Touch ID policy is looked at again here; a
  // quick key that cannot be read falls through to the PIN refusal.
  if (touch_ok && state.vault->policy.touchId) {
    if (auto quick = read_quick_key(keychain))
      return *quick;
  }
  return std::unexpected(LockError{LockError::NeedPin{}});
}

Reply wallet_open(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_or_null_arg(call.args, "secret"));
  // Whatever ends the wallet or the login while this open waits for the PIN or the service,
  // and any open begun after this one, moves the generation on; the session is then not ours.
  const std::uint64_t gen = app.core->wallet_gen.fetch_add(1) + 1;
  ZIMO_TRY(token, session_token(app));
  const bool touch =
      app.core->vault_state.with([](LockState& s) { return s.vault && s.vault->policy.touchId; });

  // A given secret never prompts; a refused prompt ends in "E_NEED_PIN" below.
  bool touch_ok = false;
  // A failed blocking run and any answer other than Ok both leave `touch_ok` false.
  if (!secret && touch) {
    auto answer = run_blocking(app, [&] {
      return touch_id_prompt(app.platform.biometrics, app.clock(), kWalletTouchIdReason);
    });
    touch_ok = answer && *answer == TouchIdResult::Ok;
  }
  auto key = run_secret_check(app, OnRefusal::EmitLock,
                              [&](Keychain& keychain, LockState& state, std::uint64_t now) {
                                return wallet_key_for_open(keychain, state, secret, touch_ok, now);
                              });
  // The secret is dropped as soon as the check is done, before any wait on the service.
  secret.reset();
  if (!key)
    return std::unexpected(std::move(key.error()));
  const WalletKeyPair pair = derive_wallet_key(*key);
  *key = Key32{};  // the pair holds what is needed from here on

  HttpClient& client = *app.core->client;
  // Challenge and response: the service hands out a nonce, the derived pair signs it, and the
  // step-up reply carries the session token.
  auto challenge = post_json(client, token, "/api/desktop/wallet/challenge", Json::object());
  if (!challenge)
    return std::unexpected(wallet_api_error(app, std::move(challenge.error())));
  auto nonce = challenge_nonce(*challenge);
  if (!nonce)
    return fail(kBadChallenge);

  const Json request{{"nonce", *nonce}, {"sig", sign_step_up(pair, *nonce)}};
  auto reply = post_json(client, token, "/api/desktop/wallet/stepup", request);
  if (!reply)
    return std::unexpected(wallet_api_error(app, std::move(reply.error())));
  auto stepup = step_up_token(*reply);
  if (!stepup)
    return fail(kBadStepUp);

  // Taken after the service answered, so the expiry and the first use stamp start from when the
  // token arrived.
  const std::uint64_t now = app.now_ms();
  const std::uint64_t expires = step_up_expiry(*reply, now);
  // Checked under the session's lock: an end that comes after this finds the session and ends
  // it, one that came before leaves nothing stored.
  const bool adopted = app.core->wallet_session.with([&](std::optional<WalletSession>& s) {
    // For example, an open takes generation 5 and a close moves `wallet_gen` to 6 during the
    // step-up; the open finds 6, stores nothing and answers as locked.
    if (app.core->wallet_gen.load() != gen)
      return false;
    s = WalletSession{std::move(*stepup), expires, now};
    return true;
  });
  if (!adopted)
    return fail(kErrWalletLocked);
  return Json{{"expiresAt", expires}, {"idle", kWalletIdleMs}, {"open", true}};
}

Reply wallet_enable(App& app, const Call&) {
  ZIMO_TRY(token, session_token(app));
  // An unlocked state without the data key yields no public half here, and the call fails as
  // locked.
  auto pubkey = app.core->vault_state.with([](LockState& s) -> std::optional<std::string> {
    if (!s.vault || !s.unlocked)
      return std::nullopt;
    return held_pubkey(s);
  });
  if (!pubkey)
    return fail(kErrLocked);
  auto reply =
      post_json(*app.core->client, token, "/api/desktop/wallet/enable", Json{{"pubkey", *pubkey}});
  if (!reply)
    return std::unexpected(api_error(app, std::move(reply.error())));
  return std::move(*reply);
}

Reply wallet_state(App& app, const Call&) {
  ZIMO_TRY(token, session_token(app));
  auto pubkey = app.core->vault_state.with([](LockState& s) -> std::optional<Json> {
    if (!s.vault || !s.unlocked)
      return std::nullopt;
    auto held = held_pubkey(s);
    // Unlike enable, an unlocked state without the data key still asks, sending a null key.
    return held ? Json(*held) : Json(nullptr);
  });
  if (!pubkey)
    return fail(kErrLocked);
  auto reply = post_json(*app.core->client, token, "/api/desktop/wallet/state",
                         Json{{"pubkey", std::move(*pubkey)}});
  if (!reply)
    return std::unexpected(api_error(app, std::move(reply.error())));
  const std::uint64_t now = app.now_ms();
  const bool live = app.core->wallet_session.with(
      [&](std::optional<WalletSession>& s) { return wallet_session_live(s, now); });
  // An answer that is no object cannot carry the key; it counts as an empty one.
  Json state = reply->is_object() ? std::move(*reply) : Json::object();
  // The session flag is the local view at the reply's arrival and replaces any member of that name
  // in the service's answer.
  state["session"] = live;
  return state;
}

Reply wallet_call(App& app, const Call& call) {
  ZIMO_TRY(action, call.args.text("action"));
  ZIMO_TRY(given, call.args.value("body"));
  if (!is_wallet_action(action))
    return fail(kUnknownAction);
  ZIMO_TRY(token, session_token(app));
  // Either refusal also ends the wallet session, with the reason the page is told.
  if (auto unlocked = require_unlocked(app); !unlocked) {
    wallet_lock(app, "locked");
    return std::unexpected(std::move(unlocked.error()));
  }
  auto stepup = use_session(app, app.now_ms());
  if (!stepup) {
    wallet_lock(app, "idle");
    return fail(kErrWalletLocked);
  }

  Json body = wallet_body(given);
  // Measured on the compact serialization and checked before any dialog, so an oversized body
  // fails without prompting.
  if (to_compact(body).size() > kWalletBodyMaxBytes)
    return fail(kTooLarge);
  ZIMO_TRY(confirm, confirmation_for(app, action, body));
  if (confirm) {
    auto go = run_blocking(app, [&] {
      return app.platform.dialogs.confirm(std::string(confirm->title), confirm->text,
                                          std::string(kContinue), std::string(kCancel));
    });
    if (!go)
      return std::unexpected(std::move(go.error()));
    // A declined dialog is a successful reply, not an error; nothing is sent to the service.
    if (!*go)
      return Json{{"cancelled", true}};
  }

  ServiceRequest request;
  // Only names accepted by `is_wallet_action` reach this path.
  request.path = "/api/desktop/wallet/" + action;
  request.token = std::move(token);
  request.headers.push_back(HttpHeader{std::string(kStepUpHeader), std::move(*stepup), true});
  request.body = std::move(body);
  auto reply = call_service(*app.core->client, request);
  if (!reply)
    return std::unexpected(wallet_api_error(app, std::move(reply.error())));
  // The quote is kept so that a later bridge confirm finds its dialog text.
  if (action == "bridge") {
    if (auto quote = bridge_quote(*reply))
      app.core->bridge_quotes.with(
          [&](auto& quotes) { remember_quote(quotes, std::move(*quote)); });
  }
  return std::move(*reply);
}

// All four run as tasks, since each waits on the service, a prompt or a dialog.
void register_wallet_commands(CommandTable& table) {
  table.add("wallet_state", RunsOn::Task, wallet_state);
  table.add("wallet_enable", RunsOn::Task, wallet_enable);
  table.add("wallet_open", RunsOn::Task, wallet_open);
  table.add("wallet_call", RunsOn::Task, wallet_call);
}

}  // namespace zimo
