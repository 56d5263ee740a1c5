#pragma once
// The clipboard as the core reads it for token addresses.

#include <optional>
#include <string>

#include "app/app.h"
#include "app/dispatcher.h"
#include "service/address.h"

namespace zimo {

// The clipboard's plain text, or none. Main thread.
std::optional<std::string> read_pasteboard_text(App& app);

// The address on the clipboard now, with no preference, pause or repeat test. Main thread.
std::optional<ClipboardHit> clipboard_address(App& app);

// `clipboard_check`: the page's poll for a newly copied address.
void register_clipboard_commands(CommandTable& table);

}  // namespace zimo
