#include "e2e/e2e_menus.h"

#include <fmt/format.h>
#include <glib.h>

namespace zimo::linux_shell {

namespace {

Json item_json(GtkWidget* item) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(item))
    return Json{{"separator", true}};
  Json out{{"enabled", gtk_widget_get_sensitive(item) != FALSE},
           {"id", menu_item_id(item)},
           {"text", gtk_menu_item_get_label(GTK_MENU_ITEM(item))}};
  // The accelerator as GTK holds it: the key bound to the item's closure in its group.
  out["accel"] = nullptr;
  GList* closures = gtk_widget_list_accel_closures(item);
  for (GList* c = closures; c; c = c->next) {
    auto* closure = static_cast<GClosure*>(c->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    auto same = [](GtkAccelKey*, GClosure* candidate, gpointer wanted) -> gboolean {
      return candidate == wanted;
    };
    if (GtkAccelKey* key = group ? gtk_accel_group_find(group, same, closure) : nullptr) {
      GCharPtr name(gtk_accelerator_name(key->accel_key, key->accel_mods));
      out["accel"] = name.get();
    }
  }
  g_list_free(closures);
  return out;
}

GtkWidget* find_item(GtkMenu* menu, std::string_view id) {
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* c = children; c && !found; c = c->next) {
    if (menu_item_id(GTK_WIDGET(c->data)) == id)
      found = GTK_WIDGET(c->data);
  }
  g_list_free(children);
  return found;
}

}  // namespace

void register_e2e_menus_commands(CommandTable& table, GtkMenus& menus) {
  // null before the first quick menu; else {at, items, open} of the last one.
  table.add("e2e_quick_menu", RunsOn::Main, [&menus](App&, const Call&) -> Reply {
    GtkMenu* menu = menus.quick_menu();
    if (!menu)
      return nullptr;
    Json items = Json::array();
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next)
      items.push_back(item_json(GTK_WIDGET(c->data)));
    g_list_free(children);
    bool open = gtk_widget_get_visible(GTK_WIDGET(menu));
    // Where the menu stands on the screen, in logical points: its pop-up window's origin.
    Json at = nullptr;
    GdkWindow* popup = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(menu)));
    if (open && popup) {
      gint x = 0;
      gint y = 0;
      gdk_window_get_origin(popup, &x, &y);
      at = Json{{"x", x}, {"y", y}};
    }
    return Json{{"at", std::move(at)}, {"items", std::move(items)}, {"open", open}};
  });

  // Chooses an item of the open quick menu the way a click does: the menu closes, then the
  // item is activated. Only an open menu and an enabled item can be chosen.
  table.add("e2e_quick_menu_pick", RunsOn::Main, [&menus](App&, const Call& call) -> Reply {
    ZIMO_TRY(id, call.args.text("id"));
    GtkMenu* menu = menus.quick_menu();
    if (!menu || !gtk_widget_get_visible(GTK_WIDGET(menu)))
      return std::unexpected(std::string("no quick menu is open"));
    GtkWidget* item = find_item(menu, id);
    if (!item)
      return std::unexpected(fmt::format("no item {}", id));
    if (!gtk_widget_get_sensitive(item))
      return std::unexpected(fmt::format("item {} is disabled", id));
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), item, TRUE);
    return nullptr;
  });

  if (g_getenv("ZIMO_E2E_NO_READY")) {
    table.add("ready", RunsOn::Main, [](App&, const Call&) -> Reply { return nullptr; });
  }
}

}  // namespace zimo::linux_shell
