#pragma once
// The session side of a wipe by wrong entries: the vault side is `wipe_vault`.

#include <optional>
#include <string_view>

#include "app/app.h"
#include "base/secure.h"

namespace zimo {

inline constexpr std::string_view kWipedWhy =
    "10 wrong PINs — Zimo wiped her saved login. Set a new PIN and connect again (/desktop in "
    "@quillmarbot).";

// Ends the alert stream, drops the pending proposals, logs `token_before` (the device token
// held before the check that wiped) out at the service in a task nobody waits for, and sends
// "linked" {linked: false} then "lock" with why "wiped". Any thread; the caller holds no lock.
void after_wipe(App& app, std::optional<SecretString> token_before);

}  // namespace zimo
