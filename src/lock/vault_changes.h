#pragma once
// The changes of a stored login, each one blocking step on a keychain and a lock state whose
// `vault_state` lock the caller holds throughout: the first PIN, a new PIN, a new policy, and
// the unlock by the quick key after Touch ID.

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

inline constexpr std::string_view kAlreadySet = "a PIN is already set — change it in Settings";

// The only auto-lock times the policy takes, in minutes; 0 is off.
inline constexpr std::array<std::uint32_t, 5> IDLE_CHOICES = {0, 5, 15, 30, 60};

inline constexpr std::string_view kBadIdleChoice = "auto-lock must be off, 5, 15, 30 or 60 minutes";
inline constexpr std::string_view kNoTouchId = "Touch ID isn't available on this Mac";

// Builds, stores and opens a new record: a random data key sealed under the secret, the default
// policy (Touch ID only when wished and available), and a plain device token waiting in the item
// "device-token" moved in and the item deleted. The item "vault" is read again first: a stored
// record is loaded and refused as already set, and a keychain that cannot be read refuses the
// setup. The record is loaded only once it is stored, so a failed write leaves the system as it
// was; a failed quick-key write leaves it stored but locked. Blocking; the caller holds the
// `vault_state` lock throughout.
std::expected<void, LockError> create_vault(Keychain& keychain, LockState& state,
                                            std::string_view secret, bool touch_id,
                                            bool bio_available, std::uint64_t now);

// Validates the new secret first (an unacceptable one never counts a wrong entry of the old),
// checks the old one, and seals the same data key under the new secret with a new salt at
// `kdf_default`. The data key stays, so the sealed token, the policy seal and the quick key stay
// valid. After a failed write the old secret still works and the new one does not. Neither locks
// nor unlocks. Blocking; the
// caller holds the `vault_state` lock throughout.
std::expected<void, LockError> rekey_vault(Keychain& keychain, LockState& state,
                                           std::string_view old_secret, std::string_view new_secret,
                                           std::uint64_t now);

// Checks the policy (before the secret, so a refused policy never counts a wrong entry), then
// the secret, then stores the policy with a new seal, brings the quick key in line with it and
// clears the tampered flag. After a failed record write the old policy stays; after a failed
// quick-key write or delete the new policy is stored and loaded but the flag stays. Neither locks
// nor unlocks. Blocking; the caller holds the `vault_state` lock throughout.
std::expected<void, LockError> store_policy(Keychain& keychain, LockState& state,
                                            std::string_view secret, const Policy& policy,
                                            bool bio_available, std::uint64_t now);

// After a Touch ID success, with the `vault_state` lock held: the quick key unlocks, but only
// while the policy still allows Touch ID and once the policy seal proves it is the data key. A
// key that fails the seal resets the policy as tampered. The back-off counter is left alone.
std::expected<void, LockError> unlock_with_quick_key(Keychain& keychain, LockState& state,
                                                     std::uint64_t now);

}  // namespace zimo
