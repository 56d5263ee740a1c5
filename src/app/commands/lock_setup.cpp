#include "app/commands/lock_setup.h"

#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "app/session/vault_work.h"
#include "base/base64.h"
#include "lock/device_token.h"
#include "lock/kdf.h"
#include "lock/keychain_items.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/secret_rules.h"
#include "lock/vault_store.h"

namespace zimo {

std::expected<void, LockError> create_vault(Keychain& keychain, LockState& state,
                                            std::string_view secret, bool touch_id,
                                            bool bio_available, std::uint64_t now) {
  if (state.vault)
    return std::unexpected(LockError::message(std::string(kAlreadySet)));
  auto kind = validate_secret(secret);
  if (!kind)
    return std::unexpected(kind.error());

  Policy policy;
  policy.touchId = touch_id && bio_available;  // a wish this machine cannot grant is dropped

  auto salt = random_key();
  if (!salt)
    return std::unexpected(LockError::message(salt.error()));
  auto secret_key = derive_key(secret, salt->bytes, state.kdf_default);
  if (!secret_key)
    return std::unexpected(LockError::message(secret_key.error()));
  auto dek = random_key();
  if (!dek)
    return std::unexpected(LockError::message(dek.error()));

  // Every sealed value is made before anything is stored, so a failing random source leaves
  // the system as it was.
  std::optional<SecretString> plain = keychain_read(keychain, KeychainItem::DeviceToken);
  const bool move_token = plain && is_device_token(plain->view());
  VaultFile vault;
  vault.v = 1;
  vault.kind = *kind;
  vault.salt = b64_encode(salt->bytes);
  vault.kdf = state.kdf_default;
  auto wdek = seal(*secret_key, dek->bytes, kDataKeyLabel);
  if (!wdek)
    return std::unexpected(LockError::message(wdek.error()));
  vault.wdek = std::move(*wdek);
  if (move_token) {
    auto tok = seal(*dek, plain->view(), kTokenLabel);
    if (!tok)
      return std::unexpected(LockError::message(tok.error()));
    vault.tok = std::move(*tok);
  }
  vault.policy = policy;
  vault.mac = policy_mac(*dek, policy);
  vault.attempts = Attempts{};

  state.vault = std::move(vault);
  if (auto saved = save_vault(keychain, state); !saved)
    return std::unexpected(LockError::message(saved.error()));
  if (auto synced = sync_quick_key(keychain, state, *dek); !synced)
    return std::unexpected(LockError::message(synced.error()));
  // Only once the record holding it is stored: a failed write above keeps the plain token.
  if (move_token)
    keychain_delete(keychain, KeychainItem::DeviceToken);
  return finish_unlock(keychain, state, *dek, now);
}

Reply lock_setup(App& app, const Call& call) {
  ZIMO_TRY(secret, secret_arg(call.args, "secret"));
  ZIMO_TRY(touch_id, call.args.boolean("touchId"));
  Keychain& keychain = app.platform.keychain;
  const bool bio = app.core->bio_available;
  ZIMO_TRY(outcome, run_blocking(app, [&] {
             return app.core->vault_state.with([&](LockState& state) {
               return create_vault(keychain, state, secret.view(), touch_id, bio, app.now_ms());
             });
           }));
  if (!outcome)
    return std::unexpected(lock_error_code(outcome.error()));

  const bool live = app.core->vault_state.with([](LockState& s) { return s.token.has_value(); });
  if (live) {
    app.tasks.get().start_alert_stream(app);
    report_lock_method(app);
  }
  emit_lock(app, "setup");
  return lock_status_json(app);
}

}  // namespace zimo
