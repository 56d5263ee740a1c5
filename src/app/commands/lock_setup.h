#pragma once
// Setting the first PIN or passphrase: a new vault record, unlocked at once.

#include <cstdint>
#include <expected>
#include <string_view>

#include "app/dispatcher.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

inline constexpr std::string_view kAlreadySet = "a PIN is already set — change it in Settings";

// Builds, stores and opens a new record: a random data key sealed under the secret, the default
// policy (Touch ID only when wished and available), and a plain device token waiting in the item
// "device-token" moved in and the item deleted. Nothing is written when a new record cannot be
// made. A failed record write leaves the record loaded but locked; a failed quick-key write
// leaves it stored but locked. Blocking; the caller holds the `vault_state` lock throughout.
std::expected<void, LockError> create_vault(Keychain& keychain, LockState& state,
                                            std::string_view secret, bool touch_id,
                                            bool bio_available, std::uint64_t now);

// The command `lock_setup` {secret, touchId}. Task.
Reply lock_setup(App& app, const Call& call);

}  // namespace zimo
