#pragma once
// The session guards: whether a command may talk to the service, and with which device token;
// and the mapping of lock and service failures to the error strings the page understands.
//
// Threads: any. The operations that take `App` take the `vault_state` lock themselves, so their
// callers hold no lock of `Core`; `clone_token` works on a lock state whose lock
// the caller holds.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"
#include "base/secure.h"
#include "lock/lock_error.h"
#include "lock/lock_state.h"
#include "service/api_error.h"

namespace zimo {

inline constexpr std::string_view kErrSetup = "E_SETUP";
inline constexpr std::string_view kErrLocked = "E_LOCKED";
inline constexpr std::string_view kErrNeedPin = "E_NEED_PIN";
inline constexpr std::string_view kErrWiped = "E_WIPED";
inline constexpr std::string_view kErrNet = "E_NET";
inline constexpr std::string_view kErrServer = "E_SERVER";
inline constexpr std::string_view kErrWalletLocked = "E_WALLET_LOCKED";
inline constexpr std::string_view kNotConnected = "not connected — press Connect first";
// The service's message when it refuses a wallet step-up token.
inline constexpr std::string_view kStepUpRefused = "E_STEPUP";

// A copy of the device token held in memory, if any.
std::optional<SecretString> clone_token(const LockState& state);

// The device token in memory, else "not connected — press Connect first" (not linked),
// "E_SETUP" (no vault) or "E_LOCKED" (sealed in a locked vault).
std::expected<SecretString, std::string> session_token(App& app);

// The guard of the service views: "E_SETUP" without a vault while linked, "E_LOCKED" while
// locked with `gateViews` on, else `session_token`. Counts as activity while unlocked.
std::expected<SecretString, std::string> require_session(App& app);

// Whether a stored login is unlocked now, as the last change of the lock state left it (never
// waits for a check under way).
bool is_unlocked(App& app);

// "E_LOCKED" unless a stored login is unlocked: the guard of trades, the wallet and the
// preferences.
std::expected<void, std::string> require_unlocked(App& app);

std::string lock_error_code(const LockError& error);
std::string api_error_code(const ApiError& error);

// `api_error_code`, after forgetting the login when the service rejected the token (401).
std::string api_error(App& app, ApiError error);

// For the wallet step-up requests: a 401 with "E_STEPUP" ends the wallet session and answers
// "E_WALLET_LOCKED"; anything else is `api_error`.
std::string wallet_api_error(App& app, ApiError error);

}  // namespace zimo
