/*
 * Test-build commands that read and drive the quick menu through GTK directly. "e2e_quick_menu"
 * turns each child of the menu into JSON through item_json, and "e2e_quick_menu_pick" finds an
 * item by the id stored on it and activates it through the menu shell. Both run on the main thread
 * and ask menus.quick_menu() on every call, so they see whichever menu popped up last.
 */
#include "linux/e2e_menus.h"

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
  // The accelerator is read from the item's GtkAccelLabel child; an item without one, or with key
  // 0, reports "accel" as null.
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  guint key = 0;
  GdkModifierType mods{};
  if (GTK_IS_ACCEL_LABEL(label))
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
  GCharPtr name(key ? gtk_accelerator_name(key, mods) : nullptr);
  out["accel"] = name ? Json(name.get()) : Json(nullptr);
  return out;
}

GtkWidget* find_item(GtkMenu* menu, std::string_view id) {
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  // Stops at the first match, so with duplicate ids the earliest item wins.
  for (GList* c = children; c && !found; c = c->next) {
    if (menu_item_id(GTK_WIDGET(c->data)) == id)
      found = GTK_WIDGET(c->data);
  }
  // Frees only the list; the children stay owned by the menu.
  g_list_free(children);
  return found;
}

}  // namespace

void register_e2e_menus_commands(CommandTable& table, GtkMenus& menus) {
  // null before the first quick menu; else {open, items} of the last one.
  table.add("e2e_quick_menu", RunsOn::Main, [&menus](App&, const Call&) -> Reply {
    GtkMenu* menu = menus.quick_menu();
    if (!menu)
      return nullptr;
    Json items = Json::array();
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c; c = c->next)
      items.push_back(item_json(GTK_WIDGET(c->data)));
    g_list_free(children);
    return Json{{"items", std::move(items)},
                {"open", gtk_widget_get_visible(GTK_WIDGET(menu)) != FALSE}};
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
    // TRUE closes the menu before the item's activate handler runs, as a click would.
    gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), item, TRUE);
    return nullptr;
  });

  // Any value of the variable, even an empty one, registers a "ready" that does nothing.
  if (g_getenv("ZIMO_E2E_NO_READY")) {
    table.add("ready", RunsOn::Main, [](App&, const Call&) -> Reply { return nullptr; });
  }
}

}  // namespace zimo::linux_shell
