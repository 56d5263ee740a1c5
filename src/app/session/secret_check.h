#pragma once
// The one way a command checks the PIN or passphrase: unlock, the change of secret, the change of
// policy, and the secret asked before a trade or a wallet step-up.
//
// Threads: the command tasks of the runtime; never the main thread (the blocking pool is waited
// for).

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/app.h"
#include "app/session/after_wipe.h"
#include "app/session/guards.h"
#include "app/session/vault_work.h"
#include "lock/launch.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// What the page hears of a refused check besides the error: unlock, trades and the wallet send
// "lock" first, so the page learns the new back-off before the error; the changes of secret and
// of policy send nothing.
enum class OnRefusal { Quiet, EmitLock };

// Turns a failed check into the command's error: a wipe (the tenth wrong entry) ends the
// session through `after_wipe` with `token_before`, the token held before the check, and
// answers "E_WIPED"; any other failure answers its code, after "lock" when `on_refusal` says so.
std::string settle_refused_check(App& app, std::optional<SecretString> token_before,
                                 const LockError& error, OnRefusal on_refusal);

// Runs `op(keychain, state, now)` on the blocking pool, holding the lock of `vault_state` for its
// whole length (so checks never interleave), with `now` read under that lock, after reading the
// record again when start-up could not (`retry_vault_read`; its failure is the refusal). `op`
// answers a `std::expected<T, LockError>`; a refusal is settled as above. `op` may capture the
// caller's locals by reference: the caller waits until it has finished.
template <class Op>
auto run_secret_check(App& app, OnRefusal on_refusal, Op op) -> std::expected<
    typename std::invoke_result_t<Op, Keychain&, LockState&, std::uint64_t>::value_type,
    std::string> {
  std::optional<SecretString> token_before =
      app.core->vault_state.with([](LockState& s) { return clone_token(s); });
  Keychain& keychain = app.platform.keychain;
  using OpResult = std::invoke_result_t<Op, Keychain&, LockState&, std::uint64_t>;
  auto outcome = run_blocking(app, [&] {
    return app.core->vault_state.with([&](LockState& state) -> OpResult {
      const std::uint64_t now = app.now_ms();
      // A record that start-up could not read is read now, so the check meets the stored login
      // (or learns there is none) rather than a keychain that was only out of reach.
      if (auto read = retry_vault_read(keychain, state); !read)
        return std::unexpected(read.error());
      return op(keychain, state, now);
    });
  });
  if (!outcome)
    return std::unexpected(std::move(outcome.error()));
  if (!*outcome)
    return std::unexpected(
        settle_refused_check(app, std::move(token_before), outcome->error(), on_refusal));
  if constexpr (std::is_void_v<typename std::remove_cvref_t<decltype(**outcome)>>) {
    return {};
  } else {
    return std::move(**outcome);
  }
}

}  // namespace zimo
