#pragma once
// Unlocking with the secret or with Touch ID.

#include <cstdint>
#include <expected>
#include <string_view>

#include "app/dispatcher.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/biometrics.h"
#include "platform/keychain.h"

namespace zimo {

inline constexpr std::string_view kTouchIdFailed = "Touch ID didn't unlock — use your PIN";

// Checks the secret (counting a wrong entry, wiping on the tenth) and unlocks with the data key
// it opens. Blocking; takes the `vault_state` lock for its whole length.
std::expected<void, LockError> unlock_with_secret(App& app, std::string_view secret);

// The Touch ID prompt for the unlock. Blocking; holds no lock.
TouchIdResult prompt_touch_id_unlock(App& app);

// After a Touch ID success, with the `vault_state` lock held: the quick key unlocks, but only
// while the policy still allows Touch ID and once the policy seal proves it is the data key. A
// key that fails the seal resets the policy as tampered. The back-off counter is left alone.
std::expected<void, LockError> unlock_with_quick_key(Keychain& keychain, LockState& state,
                                                     std::uint64_t now);

// The command `unlock` {secret: text or null}. Task.
Reply unlock(App& app, const Call& call);

}  // namespace zimo
