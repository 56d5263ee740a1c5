/*
 * Finds the app's per-user configuration directory: an absolute $XDG_CONFIG_HOME, else an absolute
 * $HOME or the password database's home joined with ".config", then the bundle identifier. Each
 * call reads the environment afresh, and an unset, empty or relative value falls through to the
 * next source.
 */
#include "linux/config_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/identity.h"

namespace zimo {

namespace {

// The XDG rules ignore a relative path: it would name a different place for every working
// directory.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v)
    return std::nullopt;
  std::filesystem::path p(v);
  if (!p.is_absolute())
    return std::nullopt;
  return p;
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = absolute_env("HOME"))
    return home;
  // sysconf returns -1 when it knows no limit; a 16384-byte buffer is used then.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A missing or relative home gives none rather than a path that depends on the working
  // directory.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return std::nullopt;
  return std::filesystem::path(found->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> app_config_dir() {
  std::optional<std::filesystem::path> base = absolute_env("XDG_CONFIG_HOME");
  if (!base) {
    std::optional<std::filesystem::path> home = home_dir();
    if (!home)
      return std::nullopt;
    base = *home / ".config";
  }
  return *base / kBundleId;
}

}  // namespace zimo
