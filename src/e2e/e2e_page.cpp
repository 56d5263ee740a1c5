#include "e2e/e2e_page.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/app_context.h"

namespace zimo::linux_shell {

namespace {

struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};

// Calls from the page in the order their handlers ran: main-thread commands run as they are
// dispatched; a task command is noted when its task starts.
class CallRecord {
 public:
  void add(Json entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  Json all() const {
    std::lock_guard lock(mutex_);
    return Json(entries_);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Json> entries_;
};

// The arguments worth keeping: the window's frame and its clickable rectangles. Nothing of a
// command that may carry a secret is ever kept.
std::vector<std::string_view> recorded_keys(std::string_view cmd) {
  if (cmd == "place")
    return {"x", "y", "w", "h"};
  if (cmd == "set_hit")
    return {"rects"};
  return {};
}

Json entry_for(std::string_view cmd, const Args& args) {
  Json entry{{"cmd", cmd}};
  auto keys = recorded_keys(cmd);
  if (!keys.empty()) {
    Json kept = Json::object();
    for (std::string_view key : keys) {
      if (auto value = args.value(key))
        kept[std::string(key)] = std::move(*value);
    }
    entry["args"] = std::move(kept);
  }
  return entry;
}

// Runs at document start in the page's top frame, before the page's own script. A user script
// is not subject to the page's policy, so it sees every violation, the first one included.
constexpr std::string_view kWatchScript = R"js((() => {
  "use strict";
  const csp = [];
  const errors = [];
  Object.defineProperty(window, "__e2e_page", { value: Object.freeze({ csp, errors }) });
  document.addEventListener("securitypolicyviolation", (e) => {
    csp.push({
      directive: e.effectiveDirective,
      blocked: e.blockedURI,
      source: e.sourceFile,
      line: e.lineNumber,
      sample: e.sample,
    });
  }, true);
  window.addEventListener("error", (e) => errors.push(String(e.message)));
  window.addEventListener("unhandledrejection", (e) => errors.push("unhandled rejection: " + String(e.reason)));
})();
)js";

constexpr std::string_view kRedrawAlwaysScript =
    R"js(Object.defineProperty(window, "__zimo_e2e_redraw", { value: "always" });)js";

std::string menu_action_name(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return "cut";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return "copy";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return "paste";
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      return "delete";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return "select-all";
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return "reload";
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
      return "inspect";
    default:
      return "action-" + std::to_string(static_cast<int>(action));
  }
}

// Main thread: runs only when the shell let a context menu through; notes what it would offer
// and keeps it from popping up, so that no menu grabs the test's pointer.
gboolean record_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                             WebKitHitTestResult* hit, gpointer data) {
  Json items = Json::array();
  for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(i->data);
    if (!webkit_context_menu_item_is_separator(item))
      items.push_back(menu_action_name(webkit_context_menu_item_get_stock_action(item)));
  }
  static_cast<CallRecord*>(data)->add(
      Json{{"editable", hit && webkit_hit_test_result_context_is_editable(hit) != FALSE},
           {"items", std::move(items)}});
  return TRUE;
}

void add_page_script(WebKitUserContentManager* manager, std::string_view source) {
  const std::string allow = std::string(kPageOrigin) + "/*";
  const gchar* const allow_list[] = {allow.c_str(), nullptr};
  std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
      webkit_user_script_new(std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

}  // namespace

void register_e2e_page_commands(CommandTable& table, WebKitWebView* view) {
  auto record = std::make_shared<CallRecord>();
  for (const std::string& name : table.names()) {
    const Command* command = table.find(name);
    table.add(name, command->runs_on,
              [record, name, handler = command->handler](App& app, const Call& call) -> Reply {
                record->add(entry_for(name, call.args));
                return handler(app, call);
              });
  }

  table.add("e2e_calls", RunsOn::Main,
            [record](App&, const Call&) -> Reply { return record->all(); });

  table.add("e2e_emit", RunsOn::Task, [](App& app, const Call& call) -> Reply {
    ZIMO_TRY(event, call.args.text("event"));
    ZIMO_TRY(payload, call.args.value("payload"));
    app.shell().emit(event, payload);
    return nullptr;
  });

  // Lives as long as the view, which lives until the process ends.
  auto* menus = new CallRecord();
  g_signal_connect_after(view, "context-menu", G_CALLBACK(record_context_menu), menus);
  table.add("e2e_context_menus", RunsOn::Main,
            [menus](App&, const Call&) -> Reply { return menus->all(); });

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  add_page_script(manager, kWatchScript);
  const char* redraw = std::getenv("ZIMO_E2E_REDRAW");
  if (redraw && std::string_view(redraw) == "always")
    add_page_script(manager, kRedrawAlwaysScript);
}

}  // namespace zimo::linux_shell
