#include "linux/gtk_pasteboard.h"

namespace zimo::linux_shell {

GtkPasteboard::~GtkPasteboard() {
  if (clipboard_ && owner_handler_ != 0)
    g_signal_handler_disconnect(clipboard_, owner_handler_);
}

void GtkPasteboard::start() {
  if (clipboard_)
    return;
  clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (!clipboard_)
    return;
  GdkDisplay* display = gtk_clipboard_get_display(clipboard_);
  notified_ = display && gdk_display_supports_selection_notification(display);
  owner_handler_ = g_signal_connect(clipboard_, "owner-change",
                                    G_CALLBACK(&GtkPasteboard::on_owner_change), this);
  request();
}

std::optional<std::string> GtkPasteboard::text() {
  start();
  if (clipboard_ && !notified_)
    request();
  return latest_->text;
}

void GtkPasteboard::request() {
  auto* req = new Request{latest_, ++latest_->asked};
  gtk_clipboard_request_text(clipboard_, &GtkPasteboard::on_text, req);
}

// Main thread: another program (or this one) took the selection, or it was cleared.
void GtkPasteboard::on_owner_change(GtkClipboard*, GdkEvent*, gpointer self) {
  static_cast<GtkPasteboard*>(self)->request();
}

// Main thread: the owner's answer, or null when it has no text or did not answer in time.
void GtkPasteboard::on_text(GtkClipboard*, const gchar* text, gpointer request) {
  std::unique_ptr<Request> req(static_cast<Request*>(request));
  Latest* latest = req->latest.get();
  if (req->number != latest->asked)
    return;  // a newer owner's text is on its way
  if (text)
    latest->text = std::string(text);
  else
    latest->text.reset();
}

}  // namespace zimo::linux_shell
