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
#include "lock/lock_state.h"

namespace zimo {

inline constexpr std::uint32_t kDefaultPollS = 3;
inline constexpr std::uint32_t kMinPollS = 2;
inline constexpr std::uint32_t kMaxPollS = 30;
inline constexpr std::uint64_t kDefaultLifetimeS = 600;
inline constexpr std::uint64_t kMaxLifetimeS = 900;
inline constexpr std::uint64_t kDeadlineGraceMs = 5'000;
inline constexpr std::string_view kCodeExpired = "the code expired — press Connect again";
inline constexpr std::string_view kSaveFailed = "couldn't save the login: ";

// "Zimo on " and the host name from HOSTNAME, else COMPUTERNAME (set, valid UTF-8, not empty),
// cut to 24 characters; "Zimo on Mac" without either.
std::string device_name();

// The poll interval and the code's lifetime from the service's `interval` and `expiresIn`:
// whole non-negative numbers count, anything else takes the default.
std::uint32_t poll_interval_s(const Json& reply);
std::uint64_t link_lifetime_s(const Json& reply);

// Seals `token` into the vault under `dek` and keeps it in memory. Called with the lock of
// `vault_state` held. Errors: "bad token", "set a PIN first", or the keychain's text; on an error
// the lock state is as it was.
std::expected<void, std::string> store_device_token(Keychain& keychain, LockState& state,
                                                    const SecretString& token, const Key32& dek);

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
