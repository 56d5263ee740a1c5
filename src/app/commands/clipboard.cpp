#include "app/commands/clipboard.h"

namespace zimo {

std::optional<std::string> read_pasteboard_text(App& app) {
  return app.platform.pasteboard.text();
}

std::optional<ClipboardHit> clipboard_address(App& app) {
  std::optional<std::string> text = read_pasteboard_text(app);
  if (!text)
    return std::nullopt;
  return classify_address(*text);
}

}  // namespace zimo
