#pragma once
// prefs.json: its strict reader and its writer.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/prefs.h"

namespace zimo {

// The file's whole text: {"clipboard":B,"calls":B}, no white space, no newline.
std::string prefs_file_text(const Prefs& prefs);

// Reads the file's bytes by the strict rules: one object with `clipboard` and `calls` each
// exactly once and each a boolean (other keys skipped whatever they hold), or an array of
// exactly two booleans, clipboard first; only space, tab, CR and LF around the value; no
// byte-order mark. None for anything else.
std::optional<Prefs> parse_prefs_file(std::string_view bytes);

// The most a preferences file may hold; the real text is some thirty bytes.
inline constexpr std::size_t kPrefsFileMaxBytes = 8192;

// The file at `path` read by those rules; none when it is missing, unreadable, not a regular
// file, larger than kPrefsFileMaxBytes or invalid. Never blocks on a FIFO.
std::optional<Prefs> read_prefs_file(const std::filesystem::path& path);

// Replaces the file at `path` as one step: the text goes to a new file in the same directory,
// is flushed to disk and renamed over the old one, so a failure at any point leaves the old
// file whole. Missing directories are made (0777 before the umask). A new file gets 0666
// before the umask; a replaced one keeps its permission bits. A symbolic link is written
// through, as an in-place write would. Errors carry the failing step and the system's text.
std::expected<void, std::string> write_prefs_file(const std::filesystem::path& path,
                                                  const Prefs& prefs);

}  // namespace zimo
