#pragma once
// Device linking: `link_start` asks the service for a device code and starts a poller that asks,
// every few seconds, whether the user approved it; an approved link seals the device token into
// the vault under the data key copied when the link started.
//
// Threads: `link_start` and the poller run as tasks; `cancel_link` from any thread.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/dispatcher.h"
#include "base/secure.h"
#include "lock/device_token_store.h"
#include "lock/lock_state.h"
#include "service/device_link.h"

namespace zimo {

inline constexpr std::string_view kCodeExpired = "the code expired — press Connect again";
inline constexpr std::string_view kSaveFailed = "couldn't save the login: ";

// Ends the link under way, if any: its poller stops at its next check without an event. The
// wipe of the login and the reset by `unlink` call it, so that no link started under the old
// data key can complete afterwards.
void cancel_link(App& app);

// The poller of one link, started by `link_start`; `dek` is its own copy of the data key, zeroed
// when the poller ends however it ends.
void device_token_poller(App& app, std::uint64_t gen, std::uint32_t interval_s,
                         std::uint64_t lifetime_s, Key32 dek);

// `link_start`.
void register_link_commands(CommandTable& table);

}  // namespace zimo
