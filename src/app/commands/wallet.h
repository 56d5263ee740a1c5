#pragma once
// The wallet commands: the step-up session (`wallet_state`, `wallet_enable`, `wallet_open`) and
// the one door to the wallet's actions (`wallet_call`). Tasks of the runtime; each takes the
// locks of `Core` one at a time and holds none while it waits for the service, a prompt or a
// dialog.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "app/dispatcher.h"
#include "base/secure.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "platform/keychain.h"

namespace zimo {

inline constexpr std::string_view kWalletTouchIdReason = "open your wallet";

// The data key that opens the wallet, under the vault lock the caller holds: checked with the
// secret (a wrong one counts toward the back-off), or the quick key after a Touch ID success.
// A locked app refuses whatever is given; it is never unlocked here.
std::expected<Key32, LockError> wallet_key_for_open(Keychain& keychain, LockState& state,
                                                    const std::optional<SecretString>& secret,
                                                    bool touch_ok, std::uint64_t now);

// `wallet_open` {secret: text or null}. Task.
Reply wallet_open(App& app, const Call& call);
// `wallet_enable`. Task.
Reply wallet_enable(App& app, const Call& call);
// `wallet_state`. Task.
Reply wallet_state(App& app, const Call& call);
// `wallet_call` {action, body}. Task.
Reply wallet_call(App& app, const Call& call);

void register_wallet_commands(CommandTable& table);

}  // namespace zimo
