#pragma once
// The command bridge between the page and the core: the bridge script injected into the page,
// and the script message handler that checks each message (the launch's key, our own document,
// the message's shape) before the dispatcher sees it.

#include <webkit2/webkit2.h>

#include "app/dispatcher.h"
#include "base/secure.h"
#include "linux/gtk_shell.h"

namespace zimo::linux_shell {

class PageBridge {
 public:
  PageBridge(App& app, const CommandTable& table, GtkShell& shell, SecretString key);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Main thread, before the page loads: adds the bridge script (top frame, our origin only, at
  // document start) and registers the message handler.
  void install(WebKitUserContentManager* manager);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);

  App& app_;
  const CommandTable& table_;
  GtkShell& shell_;
  SecretString key_;
};

}  // namespace zimo::linux_shell
