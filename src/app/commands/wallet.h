#pragma once
// The wallet commands: the step-up session (`wallet_state`, `wallet_enable`, `wallet_open`) and
// the one door to the wallet's actions (`wallet_call`). Tasks of the runtime; each takes the
// locks of `Core` one at a time and holds none while it waits for the service, a prompt or a
// dialog.

#include <optional>

#include "core/dispatcher.h"
#include "core/secure.h"
#include "lock/lock_error.h"

namespace zimo {

inline constexpr std::string_view kWalletTouchIdReason = "open your wallet";

// The data key that opens the wallet: checked with the secret (a wrong one counts toward the
// back-off), or the quick key after a Touch ID success. Blocking; holds the `vault_state` lock
// for its whole length.
std::expected<Key32, LockError> wallet_key_for_open(App& app,
                                                    const std::optional<SecretString>& secret,
                                                    bool touch_ok);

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
