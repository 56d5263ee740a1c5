#pragma once
// The user's two switches while the app runs: loading them at setup, `set_prefs`, and their
// JSON form for the page.

#include <filesystem>
#include <optional>

#include "app/app.h"
#include "app/dispatcher.h"
#include "app/prefs.h"
#include "base/json.h"

namespace zimo {

// {"calls": B, "clipboard": B}: the reply of `set_prefs` and the `prefs` key of `status`.
Json prefs_to_json(const Prefs& prefs);

// The full path of prefs.json; none when the configuration directory is unknown.
std::optional<std::filesystem::path> prefs_path(const App& app);

// Reads prefs.json into `Core`'s `prefs`; an absent, unreadable or invalid file gives both
// switches false. Never fails. Main thread, once, at setup.
void load_prefs(App& app);

// The `prefs` argument: an object with `clipboard` and `calls` as booleans (other keys
// ignored), or an array of exactly two booleans, clipboard first.
Result<Prefs> read_prefs_arg(const Args& args);

void register_prefs_commands(CommandTable& table);

}  // namespace zimo
