#pragma once
// The rules of the secret and the operations on `LockState` that every lock command shares.
// All but `now_ms` run while the caller holds the lock of `vault_state`, with the time the
// caller read once at the start of its work; they block on the keychain and on Argon2id.

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "base/clock.h"
#include "base/secure.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// The wait after the 4th to 8th wrong entry in a row, indexed by the wrong entries before it
// minus 3. The 9th waits kLastWaitMs; the 10th wipes the login.
inline constexpr std::array<std::uint64_t, 5> WRONG_PIN_DELAYS_MS = {30'000, 60'000, 120'000,
                                                                     300'000, 900'000};
inline constexpr std::uint64_t kLastWaitMs = 1'800'000;
inline constexpr std::uint32_t kMaxFails = 10;

// The wait after a wrong entry that had `fails_before` wrong entries before it (0 to 8).
std::uint64_t wrong_entry_wait_ms(std::uint32_t fails_before);

inline constexpr std::string_view kVaultDamaged = "vault damaged";

// No stored wait outlasts the longest back-off from now: a longer one was not written by this
// system (or the clock went back), and honouring it could lock the user out for good.
void clamp_backoff(Attempts& attempts, std::uint64_t now);

// Milliseconds since the Unix epoch by the wall clock; 0 before 1970.
std::uint64_t now_ms(Clock& clock);

// Whether a new secret is acceptable, and its kind. An entered secret is only ever verified.
std::expected<SecretKind, LockError> validate_secret(std::string_view secret);

// Checks an entered secret: the data key when it is right; else counts a wrong entry with its
// back-off, wiping the login on the tenth in a row. An entry during a back-off answers `Wait`
// before any key is derived. A wrong entry whose count cannot be stored answers the keychain's
// error. A record with a damaged salt or a cost above `kKdfCeiling` is "vault damaged", never a
// wrong entry.
std::expected<Key32, LockError> verify_secret(Keychain& keychain, LockState& state,
                                              std::string_view secret, std::uint64_t now);

// Turns a data key into the unlocked state: checks the policy seal (resetting a tampered
// policy) and opens the sealed device token. On failure nothing else changes.
std::expected<void, LockError> finish_unlock(Keychain& keychain, LockState& state, Key32 dek,
                                             std::uint64_t now);

// The stored policy failed its seal: back to the defaults, sealed under `key`, `tampered` set,
// record and quick key written (failures ignored).
void reset_tampered_policy(Keychain& keychain, LockState& state, const Key32& key);

// Removes the login: the three keychain items, the loaded record, the token, the key.
void wipe_vault(Keychain& keychain, LockState& state);

// Locks: the data key is zeroed and dropped. The device token stays, so a locked system stays
// linked.
void forget_key(LockState& state);

}  // namespace zimo
