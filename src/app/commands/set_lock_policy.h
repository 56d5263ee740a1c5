#pragma once
// Replacing the lock policy of a stored login, behind the current secret.

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "app/dispatcher.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

// The only auto-lock times the policy takes, in minutes; 0 is off.
inline constexpr std::array<std::uint32_t, 5> IDLE_CHOICES = {0, 5, 15, 30, 60};

inline constexpr std::string_view kBadIdleChoice = "auto-lock must be off, 5, 15, 30 or 60 minutes";
inline constexpr std::string_view kNoTouchId = "Touch ID isn't available on this Mac";

// Checks the policy (before the secret, so a refused policy never counts a wrong entry), then
// the secret, then stores the policy with a new seal, brings the quick key in line with it and
// clears the tampered flag. A failed write keeps the new policy loaded. Neither locks nor
// unlocks. Blocking; the caller holds the `vault_state` lock throughout.
std::expected<void, LockError> store_policy(Keychain& keychain, LockState& state,
                                            std::string_view secret, const Policy& policy,
                                            bool bio_available, std::uint64_t now);

// The command `set_lock_policy` {secret, policy}. Task.
Reply set_lock_policy(App& app, const Call& call);

}  // namespace zimo
