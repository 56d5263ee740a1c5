#pragma once
// Native menus on GTK 3: the tray icon (an application indicator, libayatana-appindicator3) with
// its menu, and the quick menu popped up at the pointer over window `main`.
//
// Threads: main thread only, like every GTK call.

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "linux/gobject_ptr.h"
#include "platform/menus.h"

namespace zimo::linux_shell {

class GtkShell;

// "CmdOrCtrl+L" and the like as a GTK key and modifiers (the control key stands in for the
// command key); false for anything else.
bool parse_menu_accelerator(std::string_view accelerator, guint* key, GdkModifierType* mods);

// The menu id an item of ours was built with; empty for separators and foreign items.
std::string menu_item_id(GtkWidget* item);

// Removes the tray picture directories under `runtime_dir` left by runs that ended without
// cleaning up (killed, crashed): those named with a process id that no longer exists and not
// locked by a live run. Returns how many went.
std::size_t sweep_stale_tray_dirs(const std::string& runtime_dir);

class GtkMenus final : public Menus {
 public:
  explicit GtkMenus(GtkShell& shell) : shell_(shell) {}
  GtkMenus(const GtkMenus&) = delete;
  GtkMenus& operator=(const GtkMenus&) = delete;
  ~GtkMenus() override;

  // The application-wide menu listener: the quick menu's events go to it.
  void listen(std::function<void(std::string_view id)> listener) {
    listener_ = std::move(listener);
  }

  std::expected<void, std::string> popup_at_pointer(std::string_view window,
                                                    const MenuModel& model) override;
  std::expected<MenuItems, std::string> build_tray(
      const TraySpec& spec, std::function<void(std::string_view id)> on_event) override;

  // The quick menu popped up last (null before the first), kept until the next one replaces it.
  GtkMenu* quick_menu() const { return quick_.get(); }

  // Removes the tray picture's private directory. At exit.
  void remove_tray_files();

 private:
  static void on_quick_item(GtkMenuItem* item, gpointer self);
  static void on_tray_item(GtkMenuItem* item, gpointer self);

  GtkShell& shell_;
  std::function<void(std::string_view)> listener_;
  std::function<void(std::string_view)> tray_handler_;
  GObjectPtr<GtkMenu> quick_;
  GObjectPtr<GtkMenu> tray_menu_;
  GObjectPtr<AppIndicator> indicator_;
  std::string tray_dir_;
  int tray_lock_ = -1;  // held for the run, so that no sweep takes the directory
};

}  // namespace zimo::linux_shell
