#include "linux/gtk_pasteboard.h"

#include <gtk/gtk.h>

#include "linux/gobject_ptr.h"

namespace zimo::linux_shell {

std::optional<std::string> GtkPasteboard::text() {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard)
    return std::nullopt;
  GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
  if (!text)
    return std::nullopt;
  return std::string(text.get());
}

}  // namespace zimo::linux_shell
