#pragma once
// State changes that several subsystems trigger, each with the event that tells the page, and
// the payloads of the state events.
//
// Threads: any (main thread, tasks, the lock watcher). Each takes the locks of `Core` it needs
// one at a time; callers hold none.

#include <string>
#include <string_view>

#include "app/app.h"
#include "base/json.h"

namespace zimo {

// "linked" when the desktop stops being linked: {linked: false, why}.
Json linked_lost(std::string_view why);
// "linked" when a link completes: {device, linked: true}.
Json linked_done(Json device);

// Ends the wallet step-up session: "wallet_locked" with `reason` only when one was open; the
// bridge quotes are always forgotten. Reasons: "closed", "locked", "idle", "expired"; after the
// first two, a `wallet_open` under way stores no session.
void wallet_lock(App& app, std::string_view reason);

// Whether `end_session` also ends a device link under way.
enum class PendingLink { Keep, Cancel };

// Ends what runs on the device token: the alert stream (also one asleep in its back-off) and the
// pending trade proposals, and keeps a `wallet_open` under way from storing its session; with
// `Cancel`, also a link under way, so that no link started under a data key that is going away
// can complete afterwards.
void end_session(App& app, PendingLink link);

// The service no longer accepts the device token: forget it in memory, in the vault and in
// the keychain item "device-token", end the alert stream, drop the pending proposals, and send
// "linked" {linked: false, why: message}. The PIN, the policy and the lock state stay.
void unlink_rejected(App& app, std::string_view message);

// Tells the service how the desktop is protected, in a task nobody waits for; does nothing
// without a vault or without a token in memory.
void report_lock_method(App& app);

}  // namespace zimo
