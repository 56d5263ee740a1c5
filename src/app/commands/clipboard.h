#pragma once
// The clipboard as the core reads it for token addresses.

#include <optional>
#include <string>

#include "app/app.h"
#include "service/address.h"

namespace zimo {

// The clipboard's plain text, or none. Main thread.
std::optional<std::string> read_pasteboard_text(App& app);

// The address on the clipboard now, with no preference, pause or repeat test. Main thread.
std::optional<ClipboardHit> clipboard_address(App& app);

}  // namespace zimo
