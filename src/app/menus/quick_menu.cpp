/*
 * Builds the mascot's quick menu from a snapshot of the lock, link, pause and clipboard state,
 * pops it up through the platform menus, and sends its clicks to the shared menu actions. The
 * state is read once per popup, turned into entries by quick_menu_model, and each click is handled
 * later by on_quick_menu against the state at that moment rather than the snapshot.
 */
#include "app/menus/quick_menu.h"

#include "app/commands/clipboard.h"
#include "app/menus/menu_actions.h"
#include "app/session/guards.h"

namespace zimo {

QuickMenuState read_quick_menu_state(App& app) {
  QuickMenuState state;
  // One view of the lock state feeds both flags, so `unlocked` and `linked` come from the same
  // change.
  LockView lock = app.core->vault_state.view();
  state.unlocked = lock.is_open();
  state.linked = lock.linked;
  state.paused = app.core->paused.load();
  if (state.linked && state.unlocked) {
    if (std::optional<ClipboardHit> hit = clipboard_address(app))
      state.address = std::move(hit->address);
  }
  return state;
}

MenuModel quick_menu_model(const QuickMenuState& state) {
  std::string scan_text = "Scan copied address";
  bool scan_ready = state.linked && state.unlocked && state.address;
  if (scan_ready) {
    // Addresses are ASCII, so bytes are characters here.
    const std::string& a = *state.address;
    // Example: a 42-character address shows as its first six characters, an ellipsis and its last
    // four.
    scan_text = "Scan copied " + a.substr(0, 6) + "\u2026" + a.substr(a.size() - 4);
  }
  return {
      {"qm_chat", state.linked ? "Open chat" : "Open Zimo", true, "", false},
      {"qm_scan", scan_text, scan_ready, "", false},
      {"qm_pause", state.paused ? "Resume" : "Pause", true, "", false},
      {"qm_lock", "Lock Zimo", state.unlocked, "CmdOrCtrl+L", false},
      {"qm_settings", "Settings\u2026", true, "", false},
      {"qm_hide", "Hide Zimo", true, "", false},
      MenuEntry::divider(),
      {"qm_quit", "Quit Zimo", true, "", false},
  };
}

void on_quick_menu(App& app, std::string_view id) {
  if (!id.starts_with("qm_"))
    return;
  if (id == "qm_chat") {
    app.shell().emit("open", Json("chat"));
  } else if (id == "qm_settings") {
    app.shell().emit("open", Json("settings"));
  } else if (id == "qm_pause") {
    // Toggles from the live flag, not from the `paused` the menu was built with.
    apply_pause(app, !app.core->paused.load());
  } else if (id == "qm_scan") {
    // The clipboard is read again: the address sent is the one there at the click, and the
    // app may have locked while the menu was open.
    if (!is_unlocked(app))
      return;
    if (std::optional<ClipboardHit> hit = clipboard_address(app))
      app.shell().emit("scan", Json(hit->address));
  } else if (id == "qm_lock") {
    menu_lock_now(app);
  } else if (id == "qm_hide") {
    set_main_visible(app, false);
  } else if (id == "qm_quit") {
    quit_app(app);
  }
}

void register_menu_commands(CommandTable& table) {
  table.add("quick_menu", RunsOn::Main, [](App& app, const Call& call) -> Reply {
    MenuModel model = quick_menu_model(read_quick_menu_state(app));
    // A popup failure becomes the command's error; success replies null.
    if (auto shown = app.platform.menus.popup_at_pointer(call.window, model); !shown)
      return std::unexpected(shown.error());
    return nullptr;
  });

  table.add("set_pause", RunsOn::Main, [](App& app, const Call& call) -> Reply {
    ZIMO_TRY(on, call.args.boolean("on"));
    apply_pause(app, on);
    return nullptr;
  });
}

}  // namespace zimo
