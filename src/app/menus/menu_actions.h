#pragma once
// What the menus do besides emitting events: pause, show and hide, lock, and the tray texts
// that follow them. Main thread.

#include "app/app.h"
#include "app/menus/tray_items.h"

namespace zimo {

// Keeps the tray's toggle and pause items so their texts can follow the state. Only the first
// call counts; later ones are ignored.
void remember_tray_items(App& app, TrayItems items);

// Sets `paused` to `on`, sets the tray's pause text ("Resume" while paused, else "Pause") and
// emits "paused" with `on`: all three on every call, changed or not. Failures are ignored.
void apply_pause(App& app, bool on);

// Shows or hides window `main` when it exists, then sets the tray's toggle text ("Hide Zimo"
// while visible, else "Show Zimo") even when it does not. Failures are ignored.
void set_main_visible(App& app, bool visible);

// The menus' Lock items: only when a vault exists and is unlocked, drops the data key, ends a
// wallet session with "locked" and emits "lock" with why "locked". Otherwise nothing at all.
void menu_lock_now(App& app);

// The menus' Quit items: the process ends with status 0.
void quit_app(App& app);

}  // namespace zimo
