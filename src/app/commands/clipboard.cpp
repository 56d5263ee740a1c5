#include "app/commands/clipboard.h"

#include "app/session/guards.h"

namespace zimo {

namespace {

// Main thread. Reports each newly copied address once; anything that keeps it from being
// offered (watching off, paused, locked, no address, the same address as last time) is null.
Reply clipboard_check(App& app, const Call&) {
  Core& core = *app.core;
  if (!core.prefs.with([](Prefs& p) { return p.clipboard; }))
    return nullptr;
  if (core.paused.load())
    return nullptr;
  if (!is_unlocked(app))
    return nullptr;
  std::optional<ClipboardHit> hit = clipboard_address(app);
  if (!hit)
    return nullptr;
  bool fresh = core.last_clip.with([&](std::string& last) {
    if (last == hit->address)
      return false;
    last = hit->address;
    return true;
  });
  if (!fresh)
    return nullptr;
  return Json{{"kind", address_kind_name(hit->kind)}, {"address", hit->address}};
}

}  // namespace

std::optional<std::string> read_pasteboard_text(App& app) {
  return app.platform.pasteboard.text();
}

std::optional<ClipboardHit> clipboard_address(App& app) {
  std::optional<std::string> text = read_pasteboard_text(app);
  if (!text)
    return std::nullopt;
  return classify_address(*text);
}

void register_clipboard_commands(CommandTable& table) {
  table.add("clipboard_check", RunsOn::Main, clipboard_check);
}

}  // namespace zimo
