#include "linux/page_view.h"

#include "linux/gobject_ptr.h"
#include "linux/page_scheme.h"

#include <vector>

namespace zimo::linux_shell {

namespace {

const char* request_uri(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// Main thread.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      const char* uri = request_uri(decision);
      if (uri && is_page_document(uri))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // Nothing is ever downloaded.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Main thread: window.open and target=_blank never make a window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

// What a text field's menu may offer: editing, spelling and typing aids.
bool is_editing_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    default:
      return false;
  }
}

// Main thread: the page draws its own menus; the browser's (reload, inspect, links) never
// shows. Over a field the user types in, the editing menu does (the page lets the event through
// only there), stripped of everything that is not editing.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer) {
  if (!hit || !webkit_hit_test_result_context_is_editable(hit))
    return TRUE;
  std::vector<WebKitContextMenuItem*> foreign;
  for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(i->data);
    if (!webkit_context_menu_item_is_separator(item) &&
        !is_editing_action(webkit_context_menu_item_get_stock_action(item)))
      foreign.push_back(item);
  }
  for (WebKitContextMenuItem* item : foreign)
    webkit_context_menu_remove(menu, item);
  bool any = false;
  for (GList* i = webkit_context_menu_get_items(menu); i && !any; i = i->next)
    any = !webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(i->data));
  return any ? FALSE : TRUE;
}

// Main thread: a WebDriver session starts; it drives the one view we have.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

// Main thread.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_application_info_set_version(info, 0, 3, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), view);
}

}  // namespace

WebKitWebView* create_page_view(const AppContext& context, PageBridge& bridge,
                                const PageViewOptions& options) {
  WebKitWebContext* web_context = webkit_web_context_get_default();
  register_page_scheme(web_context, context);
  if (options.automation)
    webkit_web_context_set_automation_allowed(web_context, TRUE);

  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  bridge.install(content.get());

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // The hardware-acceleration policy stays at the engine's default: without compositing, the
  // engine's own store draws each update over the one before, so wherever this see-through
  // window turned transparent it kept the earlier picture. The page is a single document served
  // from memory, so no cache of pages or resources is kept.
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_settings_set_enable_developer_extras(settings.get(), options.developer_extras);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(),
                                                              options.developer_extras);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content.get(), "settings",
                                            settings.get(), "is-controlled-by-automation",
                                            gboolean(options.automation), nullptr));

  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  // Files dropped on the view would reach the page (or navigate to them): it takes no drops.
  gtk_drag_dest_unset(GTK_WIDGET(view));

  if (options.automation)
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), view);
  return view;
}

void load_page(WebKitWebView* view, const AppContext& context) {
  webkit_web_view_load_uri(view, context.page_url.c_str());
}

}  // namespace zimo::linux_shell
