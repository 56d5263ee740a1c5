#include "linux/libnotify_notifier.h"

#include <libnotify/notify.h>

#include <optional>
#include <string>

#include "app/app_context.h"
#include "linux/gobject_ptr.h"

namespace zimo::linux_shell {

namespace {

// Some daemons read the body as markup; ours is always plain text, so it is escaped for them.
// None when no daemon said what it reads (none running yet, or one that answers no
// capabilities): the question is asked again next time.
std::optional<bool> server_reads_markup() {
  GList* caps = notify_get_server_caps();
  if (!caps)
    return std::nullopt;
  bool markup = false;
  for (GList* c = caps; c; c = c->next) {
    if (g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0)
      markup = true;
  }
  g_list_free_full(caps, g_free);
  return markup;
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier() = default;

LibnotifyNotifier::~LibnotifyNotifier() {
  if (ready_)
    notify_uninit();
}

void LibnotifyNotifier::notify(const std::string& title, const std::string& body) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (!ready_)
    ready_ = notify_init(std::string(kProductName).c_str());
  if (!ready_)
    return;
  if (!body_markup_)
    body_markup_ = server_reads_markup();
  // Not known: escaped, so that a daemon that reads markup never takes the text for it.
  GCharPtr escaped(body_markup_.value_or(true) ? g_markup_escape_text(body.c_str(), -1)
                                               : g_strdup(body.c_str()));
  GObjectPtr<NotifyNotification> note(
      notify_notification_new(title.c_str(), escaped.get(), nullptr));
  GError* error = nullptr;
  if (!notify_notification_show(note.get(), &error) && error)
    g_error_free(error);
}

}  // namespace zimo::linux_shell
