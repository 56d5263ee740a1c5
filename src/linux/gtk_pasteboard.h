#pragma once
// The CLIPBOARD selection (what Ctrl+C copies), read as UTF-8 text.
//
// Asking the selection's owner for its text is a round trip to another process. Waiting for it
// inside a command (gtk_clipboard_wait_for_text) spins a nested main loop, in which other
// commands and events run re-entrantly. So the text is fetched asynchronously whenever the
// owner changes, and `text()` answers from the latest copy without waiting.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "platform/pasteboard.h"

namespace zimo::linux_shell {

class GtkPasteboard final : public Pasteboard {
 public:
  GtkPasteboard() = default;
  ~GtkPasteboard() override;
  GtkPasteboard(const GtkPasteboard&) = delete;
  GtkPasteboard& operator=(const GtkPasteboard&) = delete;

  // Main thread, once GTK is initialised: follows the selection's owner from now on and asks
  // for the text already there. Later calls do nothing.
  void start();

  // Main thread; never waits. The text of the selection as last fetched; none before the
  // first answer, and none while the owner offers no text. Starts following on first use.
  std::optional<std::string> text() override;

 private:
  // Shared with the requests in flight, which may answer after this object is gone.
  struct Latest {
    std::optional<std::string> text;
    std::uint64_t asked = 0;  // number of the newest request; older answers are stale
  };
  struct Request {
    std::shared_ptr<Latest> latest;
    std::uint64_t number;
  };

  void request();
  static void on_owner_change(GtkClipboard*, GdkEvent*, gpointer self);
  static void on_text(GtkClipboard*, const gchar* text, gpointer request);

  std::shared_ptr<Latest> latest_ = std::make_shared<Latest>();
  GtkClipboard* clipboard_ = nullptr;  // owned by GTK for the display's life
  gulong owner_handler_ = 0;
  // Without selection notifications (an X server lacking XFixes) the owner changes silently,
  // so each read asks again and answers the previous fetch, at most one poll behind.
  bool notified_ = true;
};

}  // namespace zimo::linux_shell
