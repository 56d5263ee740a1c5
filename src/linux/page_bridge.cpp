#include "linux/page_bridge.h"

#include <sodium.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/bridge.h"
#include "linux/gobject_ptr.h"
#include "linux/main_loop.h"

namespace zimo::linux_shell {

namespace {

struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};

struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};

// One pending answer to the page: the reply handle and the script context its value is made in.
// Shared, since a responder may be copied; always used and released on the main thread.
struct PendingReply {
  std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref> reply;
  GObjectPtr<JSCContext> context;
};

// Main thread.
void answer(PendingReply& pending, const Reply& result) {
  if (result) {
    // As JSON text, which the bridge script parses: the page gets the core's objects with their
    // keys in the core's order, which a conversion to a script value does not keep.
    std::string text = to_compact(*result);
    GObjectPtr<JSCValue> value(jsc_value_new_string(pending.context.get(), text.c_str()));
    webkit_script_message_reply_return_value(pending.reply.get(), value.get());
  } else {
    webkit_script_message_reply_return_error_message(pending.reply.get(), result.error().c_str());
  }
}

// The message as JSON. The text holds the invoke key, so it is wiped before it is freed.
Json message_json(JSCValue* value) {
  GCharPtr text(jsc_value_to_json(value, 0));
  if (!text)
    return Json();
  Json parsed = Json::parse(text.get(), nullptr, false);
  sodium_memzero(text.get(), std::strlen(text.get()));
  return parsed.is_discarded() ? Json() : parsed;
}

}  // namespace

PageBridge::PageBridge(App& app, const CommandTable& table, GtkShell& shell, SecretString key)
    : app_(app), table_(table), shell_(shell), key_(std::move(key)) {}

void PageBridge::install(WebKitUserContentManager* manager) {
  SecretString source = bridge_script(key_);
  const std::string allow = std::string(kPageOrigin) + "/*";
  const gchar* const allow_list[] = {allow.c_str(), nullptr};
  std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
      webkit_user_script_new(source.str().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());

  const std::string handler(kBridgeHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
}

// Main thread.
gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<PageBridge*>(self)->handle(value, reply);
  return TRUE;
}

void PageBridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  Json message = message_json(value);
  auto request = read_bridge_message(message, key_);
  // The key, and the arguments the request has copied (a secret among them, perhaps).
  wipe_strings(message);

  // The handler is shared by every frame of the view; only our own document may use it.
  WebKitWebView* view = shell_.view();
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!request || !uri || !is_page_document(uri)) {
    webkit_script_message_reply_return_error_message(reply, std::string(kBridgeRefused).c_str());
    return;
  }

  if (auto* win = std::get_if<WindowRequest>(&*request)) {
    if (*win == WindowRequest::Drag)
      shell_.begin_drag();
    else
      (void)shell_.focus_main();
    webkit_script_message_reply_return_value(
        reply, GObjectPtr<JSCValue>(jsc_value_new_null(jsc_value_get_context(value))).get());
    return;
  }

  // The last copy of a responder may die on a worker; the WebKit handles are released on the
  // main thread all the same.
  std::shared_ptr<PendingReply> pending(
      new PendingReply{std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>(
                           webkit_script_message_reply_ref(reply)),
                       ref_object(jsc_value_get_context(value))},
      [](PendingReply* p) {
        if (on_main_thread())
          delete p;
        else
          post_to_main([p] { delete p; });
      });
  // Task commands answer from a worker; the answer always goes back on the main thread.
  Responder respond([pending](Reply result) {
    if (on_main_thread()) {
      answer(*pending, result);
    } else {
      post_to_main([pending, result = std::move(result)] { answer(*pending, result); });
    }
  });
  auto& invoke = std::get<InvokeRequest>(*request);
  handle_call(app_, table_,
              CommandCall{std::move(invoke.cmd), std::move(invoke.args), std::string(kMainWindow),
                          std::move(respond)});
}

}  // namespace zimo::linux_shell
