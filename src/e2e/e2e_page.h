#pragma once
// Hooks of the test build (zimo-e2e) for the end-to-end checks of the page: a record of the
// commands the page invokes, a way to send an event through the core's own emit path, and a
// script at document start that notes every content-security-policy violation and uncaught
// error from the first moment. The app `zimo` never registers them.

#include <webkit2/webkit2.h>

#include "app/dispatcher.h"

namespace zimo::linux_shell {

// Main thread, after every other command is registered and before the page loads; only when
// the build is the test build.
//
// - Every command of the table is wrapped so that its call is recorded (its name, and the
//   arguments of `place` and `set_hit`) before it runs.
// - "e2e_calls" {} → [{cmd, args?}, ...]: the record, oldest first.
// - "e2e_emit" {event, payload}: sends the event from a task, as the core's own background work
//   does.
// - The page finds `window.__e2e_page` {csp: [...], errors: [...]}. With the environment variable
//   ZIMO_E2E_REDRAW=always it also finds `window.__zimo_e2e_redraw` = "always", which makes the
//   mascot redraw on every tick (for the idle benchmark).
void register_e2e_page_commands(CommandTable& table, WebKitWebView* view);

}  // namespace zimo::linux_shell
