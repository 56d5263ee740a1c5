#include "app/commands/change_secret.h"

#include "app/session/after_wipe.h"
#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "app/session/vault_work.h"
#include "base/base64.h"
#include "lock/kdf.h"
#include "lock/sealed_value.h"
#include "lock/secret_rules.h"
#include "lock/vault_store.h"

namespace zimo {

std::expected<void, LockError> rekey_vault(Keychain& keychain, LockState& state,
                                           std::string_view old_secret, std::string_view new_secret,
                                           std::uint64_t now) {
  auto kind = validate_secret(new_secret);
  if (!kind)
    return std::unexpected(kind.error());
  auto dek = verify_secret(keychain, state, old_secret, now);
  if (!dek)
    return std::unexpected(dek.error());

  auto salt = random_key();
  if (!salt)
    return std::unexpected(LockError::message(salt.error()));
  auto secret_key = derive_key(new_secret, salt->bytes, state.kdf_default);
  if (!secret_key)
    return std::unexpected(LockError::message(secret_key.error()));
  auto wdek = seal(*secret_key, dek->bytes, kDataKeyLabel);
  if (!wdek)
    return std::unexpected(LockError::message(wdek.error()));

  // All four together, so the record never holds a salt that does not match its `wdek`.
  VaultFile& vault = *state.vault;
  vault.kind = *kind;
  vault.salt = b64_encode(salt->bytes);
  vault.kdf = state.kdf_default;
  vault.wdek = std::move(*wdek);
  if (auto saved = save_vault(keychain, state); !saved)
    return std::unexpected(LockError::message(saved.error()));
  return {};
}

Reply change_secret(App& app, const Call& call) {
  ZIMO_TRY(old_secret, secret_arg(call.args, "oldSecret"));
  ZIMO_TRY(new_secret, secret_arg(call.args, "newSecret"));
  std::optional<SecretString> token_before =
      app.core->vault_state.with([](LockState& s) { return clone_token(s); });

  Keychain& keychain = app.platform.keychain;
  ZIMO_TRY(outcome, run_blocking(app, [&] {
             return app.core->vault_state.with([&](LockState& state) {
               return rekey_vault(keychain, state, old_secret.view(), new_secret.view(),
                                  app.now_ms());
             });
           }));
  if (!outcome) {
    if (std::holds_alternative<LockError::Wiped>(outcome.error().kind)) {
      after_wipe(app, std::move(token_before));
      return std::unexpected(std::string(kErrWiped));
    }
    return std::unexpected(lock_error_code(outcome.error()));
  }
  report_lock_method(app);
  return lock_status_json(app);
}

}  // namespace zimo
