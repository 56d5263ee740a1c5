/*
 * Loads, parses and saves the user's two switches. `load_prefs` fills `Core`'s prefs from the file
 * at setup. `set_prefs` writes the file before it changes the copy in memory, then clears the last
 * clipboard text when watching stops. It restarts the alert stream when the calls switch changes
 * while the vault is live.
 */
#include "app/commands/prefs.h"

#include "app/session/guards.h"

#include <fmt/format.h>

#include <utility>

#include "app/prefs_file.h"
#include "app/tasks/alert_stream.h"

namespace zimo {

Json prefs_to_json(const Prefs& prefs) {
  return Json{{"calls", prefs.calls}, {"clipboard", prefs.clipboard}};
}

std::optional<std::filesystem::path> prefs_path(const App& app) {
  if (!app.config_dir)
    return std::nullopt;
  return *app.config_dir / "prefs.json";
}

void load_prefs(App& app) {
  Prefs loaded;
  // With no configuration directory nothing is read, and the default `Prefs` is stored.
  if (auto path = prefs_path(app))
    loaded = read_prefs_file(*path).value_or(Prefs{});
  app.core->prefs.with([&](Prefs& p) { p = loaded; });
}

Result<Prefs> read_prefs_arg(const Args& args) {
  ZIMO_TRY(v, args.value("prefs"));
  auto bad = [&](std::string reason) { return std::unexpected(args.invalid("prefs", reason)); };
  auto not_bool = [&](const Json& j) {
    return bad(fmt::format("invalid type: {}, expected a boolean", j.type_name()));
  };
  Prefs out;
  // Length is checked before types; [true,false] gives clipboard on and calls off, and [true]
  // fails on its length.
  if (v.is_array()) {
    if (v.size() != 2)
      return bad(fmt::format("invalid length {}, expected an array of two booleans", v.size()));
    for (const Json& b : v) {
      if (!b.is_boolean())
        return not_bool(b);
    }
    out.clipboard = v[0].get<bool>();
    out.calls = v[1].get<bool>();
    return out;
  }
  if (!v.is_object())
    return bad(fmt::format("invalid type: {}, expected struct Prefs", v.type_name()));
  // Fields are checked in this order, so with both missing the error names `clipboard`.
  const std::pair<const char*, bool*> fields[] = {{"clipboard", &out.clipboard},
                                                  {"calls", &out.calls}};
  for (auto [key, slot] : fields) {
    auto it = v.find(key);
    if (it == v.end())
      return bad(fmt::format("missing field `{}`", key));
    if (!it->is_boolean())
      return not_bool(*it);
    *slot = it->get<bool>();
  }
  return out;
}

namespace {

Reply set_prefs(App& app, const Call& call) {
  // The argument is parsed before the unlock check, so a malformed call reports its argument error
  // even while locked.
  ZIMO_TRY(next, read_prefs_arg(call.args));
  Core& core = *app.core;
  ZIMO_TRY_VOID(require_unlocked(app));

  // The file first: a switch that cannot be saved would silently flip back at the next start,
  // so a failed write changes nothing and the page, which puts its box back, is told why.
  if (auto path = prefs_path(app)) {
    if (auto written = write_prefs_file(*path, next); !written)
      return std::unexpected(fmt::format("Could not save the settings ({})", written.error()));
  }
  // `exchange` stores the new prefs and hands back the old ones, in one locked step.
  bool old_calls = core.prefs.with([&](Prefs& p) { return std::exchange(p, next).calls; });
  if (!next.clipboard) {
    // so that switching watching back on reports the address already on the clipboard
    core.last_clip.with([](std::string& clip) { clip.clear(); });
  }
  // The alert stream is restarted only when the calls switch actually changes and the vault is
  // live.
  if (next.calls != old_calls) {
    if (core.vault_state.view().live)
      app.tasks.get().start_alert_stream(app);
  }
  return prefs_to_json(next);
}

}  // namespace

void register_prefs_commands(CommandTable& table) {
  table.add("set_prefs", RunsOn::Main, set_prefs);
}

}  // namespace zimo
