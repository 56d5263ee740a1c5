/*
 * Settles a refused secret check: a wipe goes to after_wipe and answers "E_WIPED" with no second
 * "lock"; other refusals optionally send "lock", then answer their code.
 */
#include "app/session/secret_check.h"

#include "app/session/lock_status.h"

namespace zimo {

std::string settle_refused_check(App& app, std::optional<SecretString> token_before,
                                 const LockError& error, OnRefusal on_refusal) {
  if (std::holds_alternative<LockError::Wiped>(error.kind)) {
    after_wipe(app, std::move(token_before));  // sends its own "lock"
    return std::string(kErrWiped);
  }
  if (on_refusal == OnRefusal::EmitLock)
    emit_lock(app, std::nullopt);
  return lock_error_code(error);
}

}  // namespace zimo
