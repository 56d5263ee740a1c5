#include "linux/gtk_dialogs.h"

#include <gtk/gtk.h>

#include "linux/main_loop.h"

namespace zimo::linux_shell {

namespace {

void add_plain_button(GtkDialog* dialog, const std::string& text, int response) {
  GtkWidget* button = gtk_dialog_add_button(dialog, text.c_str(), response);
  gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
}

// Main thread.
bool run_dialog(const std::string& title, const std::string& message, const std::string& ok_text,
                const std::string& cancel_text) {
  // "%s": the message is data, never a format or markup.
  GtkWidget* widget = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                             GTK_BUTTONS_NONE, "%s", message.c_str());
  GtkDialog* dialog = GTK_DIALOG(widget);
  gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
  // Assistive technology would name the dialog after its kind ("Question"); people find it by
  // its title, so the two must agree.
  if (AtkObject* accessible = gtk_widget_get_accessible(widget))
    atk_object_set_name(accessible, title.c_str());
  // The mascot's window stays above everything; the question must not open behind it.
  gtk_window_set_keep_above(GTK_WINDOW(widget), TRUE);
  gtk_window_set_position(GTK_WINDOW(widget), GTK_WIN_POS_CENTER);
  add_plain_button(dialog, cancel_text, GTK_RESPONSE_CANCEL);
  add_plain_button(dialog, ok_text, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_CANCEL);
  int response = gtk_dialog_run(dialog);
  gtk_widget_destroy(widget);
  return response == GTK_RESPONSE_OK;
}

}  // namespace

bool GtkDialogs::confirm(const std::string& title, const std::string& message,
                         const std::string& ok_text, const std::string& cancel_text) {
  if (on_main_thread())
    return run_dialog(title, message, ok_text, cancel_text);
  return call_on_main(shell_, [&] { return run_dialog(title, message, ok_text, cancel_text); });
}

}  // namespace zimo::linux_shell
