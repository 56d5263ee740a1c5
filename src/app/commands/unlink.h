#pragma once
// Ending the link: the `unlink` command, and the logout of a device whose login was wiped.
//
// Threads: `unlink` runs as a task; `server_logout` from any thread (it spawns its request and
// returns at once).

#include <string>
#include <string_view>

#include "app/app.h"
#include "app/dispatcher.h"
#include "base/secure.h"

namespace zimo {

inline constexpr std::string_view kUnlinkedWhy = "unlinked";
inline constexpr std::string_view kResetRevoked =
    "PIN reset — this desktop was unlinked. Set a new PIN and connect again.";

// The `why` of "linked" after a reset whose logout did not reach the service: it asks the user
// to revoke the device themselves on the service's account page at `origin`'s host.
std::string reset_unrevoked_text(std::string_view origin);

// Revokes `token` at the service (POST /api/desktop/logout {}) in a task nobody waits for; the
// outcome is dropped. Used after the login is wiped by wrong entries.
void server_logout(App& app, SecretString token);

// `unlink`.
void register_unlink_commands(CommandTable& table);

}  // namespace zimo
