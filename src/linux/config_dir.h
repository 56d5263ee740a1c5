#pragma once
// Where the app keeps its one file on this machine.

#include <filesystem>
#include <optional>

namespace zimo {

// The per-user configuration directory ($XDG_CONFIG_HOME, else ~/.config) joined with the bundle
// identifier; none when no home directory can be found. Read from the environment each call.
std::optional<std::filesystem::path> app_config_dir();

}  // namespace zimo
