#include "linux/gtk_menus.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "linux/app_icons.h"
#include "linux/gtk_shell.h"

namespace zimo::linux_shell {

namespace {

constexpr const char* kIdKey = "zimo-menu-id";
// The tray picture's name in the indicator's private icon directory.
constexpr const char* kTrayIconName = "zimo-tray";

// A tray item whose text changes later. The menu owns the item; the handle keeps it alive too.
class GtkMenuItemHandle final : public MenuItemHandle {
 public:
  explicit GtkMenuItemHandle(GtkMenuItem* item) : item_(ref_object(item)) {}

  // Main thread.
  std::expected<void, std::string> set_text(const std::string& text) override {
    if (!gtk_widget_get_parent(GTK_WIDGET(item_.get())))
      return std::unexpected(std::string("the menu item is gone"));
    gtk_menu_item_set_label(item_.get(), text.c_str());
    return {};
  }

 private:
  GObjectPtr<GtkMenuItem> item_;
};

struct BuiltMenu {
  GObjectPtr<GtkMenu> menu;
  MenuItems items;  // one per entry, null for separators
};

// Main thread. Every item is shown; `activate` gets `data` for each of them. The model is
// checked before anything is made, so a bad entry leaves nothing behind.
std::expected<BuiltMenu, std::string> build_menu(const MenuModel& model, GCallback activate,
                                                 gpointer data) {
  struct Accel {
    guint key = 0;
    GdkModifierType mods{};
  };
  std::vector<std::optional<Accel>> accels;
  for (const MenuEntry& entry : model) {
    if (!entry.separator && entry.id.empty())
      return std::unexpected(fmt::format("the menu item \"{}\" has no id", entry.text));
    Accel accel;
    if (!entry.accelerator.empty() &&
        !parse_menu_accelerator(entry.accelerator, &accel.key, &accel.mods)) {
      return std::unexpected(
          fmt::format("bad accelerator {} of the menu item {}", entry.accelerator, entry.id));
    }
    accels.push_back(entry.accelerator.empty() ? std::nullopt : std::optional(accel));
  }

  BuiltMenu built;
  GtkWidget* menu = gtk_menu_new();
  built.menu.reset(GTK_MENU(g_object_ref_sink(menu)));
  GObjectPtr<GtkAccelGroup> group(gtk_accel_group_new());
  gtk_menu_set_accel_group(built.menu.get(), group.get());
  for (std::size_t i = 0; i < model.size(); ++i) {
    const MenuEntry& entry = model[i];
    if (entry.separator) {
      GtkWidget* separator = gtk_separator_menu_item_new();
      gtk_widget_show(separator);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), separator);
      built.items.push_back(nullptr);
      continue;
    }
    // A plain label: the texts are ours and carry no mnemonics.
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    g_object_set_data_full(G_OBJECT(item), kIdKey, g_strdup(entry.id.c_str()), g_free);
    // Shown beside the text and exported to the tray host with the menu.
    if (accels[i])
      gtk_widget_add_accelerator(item, "activate", group.get(), accels[i]->key, accels[i]->mods,
                                 GTK_ACCEL_VISIBLE);
    gtk_widget_set_sensitive(item, entry.enabled);
    g_signal_connect(item, "activate", activate, data);
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    built.items.push_back(std::make_shared<GtkMenuItemHandle>(GTK_MENU_ITEM(item)));
  }
  return built;
}

constexpr std::string_view kTrayDirPrefix = "zimo-tray-";

// Every file in the directory `name` under `parent`, then the directory. Only regular files
// are expected there; anything else makes the rmdir fail and the directory stay.
void remove_tray_dir_at(int parent, int dir, const char* name) {
  int listing = ::dup(dir);
  if (listing < 0)
    return;
  if (DIR* d = ::fdopendir(listing)) {
    while (dirent* e = ::readdir(d)) {
      std::string_view entry = e->d_name;
      if (entry != "." && entry != "..")
        ::unlinkat(dir, e->d_name, 0);
    }
    ::closedir(d);
  } else {
    ::close(listing);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

// The process id in "zimo-tray-<pid>-XXXXXX"; none for any other name.
std::optional<pid_t> tray_dir_pid(std::string_view name) {
  if (!name.starts_with(kTrayDirPrefix))
    return std::nullopt;
  name.remove_prefix(kTrayDirPrefix.size());
  std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 9)
    return std::nullopt;
  pid_t pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9')
      return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? std::optional(pid) : std::nullopt;
}

// The picture goes to a directory of our own (mode 0700) under the user's runtime directory,
// because the indicator hands the tray host an icon name and a directory, not pixels. Its name
// carries our process id, so that a later run can tell it from the directory of a live one.
std::expected<std::string, std::string> write_tray_picture(std::span<const unsigned char> png) {
  // The runtime directory may not exist yet (GLib names it without making it).
  g_mkdir_with_parents(g_get_user_runtime_dir(), 0700);
  sweep_stale_tray_dirs(g_get_user_runtime_dir());
  std::string pattern = fmt::format("{}{}-XXXXXX", kTrayDirPrefix, ::getpid());
  GCharPtr dir(g_build_filename(g_get_user_runtime_dir(), pattern.c_str(), nullptr));
  if (!g_mkdtemp_full(dir.get(), 0700))
    return std::unexpected(fmt::format("the tray picture's directory cannot be made in {}: {}",
                                       g_get_user_runtime_dir(), g_strerror(errno)));
  GCharPtr file(
      g_build_filename(dir.get(), (std::string(kTrayIconName) + ".png").c_str(), nullptr));
  GError* raw = nullptr;
  bool written = g_file_set_contents_full(file.get(), reinterpret_cast<const gchar*>(png.data()),
                                          static_cast<gssize>(png.size()),
                                          G_FILE_SET_CONTENTS_CONSISTENT, 0600, &raw);
  GErrorPtr error(raw);
  if (!written) {
    g_rmdir(dir.get());
    return std::unexpected(fmt::format("the tray picture cannot be written: {}",
                                       error ? error->message : "unknown error"));
  }
  return std::string(dir.get());
}

}  // namespace

std::size_t sweep_stale_tray_dirs(const std::string& runtime_dir) {
  int parent = ::open(runtime_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0)
    return 0;
  std::vector<std::string> stale;
  if (DIR* d = ::fdopendir(::dup(parent))) {
    while (dirent* e = ::readdir(d)) {
      std::optional<pid_t> pid = tray_dir_pid(e->d_name);
      // A process that exists, or one we may not signal, may still use its directory.
      if (pid && ::kill(*pid, 0) != 0 && errno == ESRCH)
        stale.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  std::size_t removed = 0;
  for (const std::string& name : stale) {
    int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
      continue;
    struct stat st {};
    // The lock settles a process id seen from another PID namespace sharing this directory.
    if (::fstat(dir, &st) == 0 && st.st_uid == ::getuid() && ::flock(dir, LOCK_EX | LOCK_NB) == 0) {
      remove_tray_dir_at(parent, dir, name.c_str());
      struct stat gone {};
      if (::fstatat(parent, name.c_str(), &gone, AT_SYMLINK_NOFOLLOW) != 0)
        ++removed;
    }
    ::close(dir);
  }
  ::close(parent);
  return removed;
}

bool parse_menu_accelerator(std::string_view accelerator, guint* key, GdkModifierType* mods) {
  std::string gtk;
  std::string_view rest = accelerator;
  for (std::size_t plus; (plus = rest.find('+')) != std::string_view::npos;
       rest.remove_prefix(plus + 1)) {
    std::string_view mod = rest.substr(0, plus);
    if (mod == "CmdOrCtrl" || mod == "CommandOrControl" || mod == "Ctrl" || mod == "Control")
      gtk += "<Control>";
    else if (mod == "Shift")
      gtk += "<Shift>";
    else if (mod == "Alt")
      gtk += "<Alt>";
    else
      return false;
  }
  if (gtk.empty() || rest.size() != 1 || !std::isalnum(static_cast<unsigned char>(rest[0])))
    return false;
  gtk += static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
  *key = 0;
  gtk_accelerator_parse(gtk.c_str(), key, mods);
  return *key != 0;
}

std::string menu_item_id(GtkWidget* item) {
  const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  return id ? id : "";
}

GtkMenus::~GtkMenus() {
  if (quick_)
    gtk_widget_destroy(GTK_WIDGET(quick_.get()));
}

std::expected<void, std::string> GtkMenus::popup_at_pointer(std::string_view window,
                                                            const MenuModel& model) {
  GtkWindow* gtk_window = window == kMainWindow ? shell_.window() : nullptr;
  if (!gtk_window)
    return std::unexpected(fmt::format("window {} not found", window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(gtk_window));
  if (!gdk_window)
    return std::unexpected(fmt::format("window {} is not realized", window));
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return std::unexpected(std::string("no pointer to pop the menu up at"));

  auto built = build_menu(model, G_CALLBACK(on_quick_item), this);
  if (!built)
    return std::unexpected(built.error());
  // The menu of the last right click goes; it may still be open.
  if (quick_)
    gtk_widget_destroy(GTK_WIDGET(quick_.get()));
  quick_ = std::move(built->menu);
  GtkMenu* menu = quick_.get();
  gtk_menu_attach_to_widget(menu, GTK_WIDGET(gtk_window), nullptr);

  // The call comes from the page's script, not from a GDK event, so there is no trigger event
  // to pop up at: the pointer's place over the window stands in for it.
  double x = 0;
  double y = 0;
  gdk_window_get_device_position_double(gdk_window, pointer, &x, &y, nullptr);
  GdkRectangle at{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), 1, 1};
  gtk_menu_popup_at_rect(menu, gdk_window, &at, GDK_GRAVITY_SOUTH_EAST, GDK_GRAVITY_NORTH_WEST,
                         nullptr);
  // GTK drops the pop-up quietly when it cannot take the pointer.
  if (!gtk_widget_get_visible(GTK_WIDGET(menu)))
    return std::unexpected(std::string("the menu could not take the pointer"));
  return {};
}

std::expected<MenuItems, std::string> GtkMenus::build_tray(
    const TraySpec& spec, std::function<void(std::string_view id)> on_event) {
  if (indicator_)
    return std::unexpected(std::string("the tray exists already"));
  auto built = build_menu(spec.menu, G_CALLBACK(on_tray_item), this);
  if (!built)
    return std::unexpected(built.error());
  if (auto picture = decode_picture(tray_picture()); !picture)
    return std::unexpected(fmt::format("the tray picture cannot be decoded: {}", picture.error()));
  auto dir = write_tray_picture(tray_picture());
  if (!dir)
    return std::unexpected(dir.error());

  // Without a tray host (no StatusNotifierWatcher, no XEmbed tray) the indicator still exists
  // and exports its menu; it simply is not drawn anywhere.
  AppIndicator* indicator = app_indicator_new_with_path(
      spec.id.c_str(), kTrayIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir->c_str());
  if (!indicator) {
    tray_dir_ = *dir;
    remove_tray_files();
    return std::unexpected(std::string("the tray icon cannot be built"));
  }
  indicator_.reset(indicator);
  tray_dir_ = std::move(*dir);
  tray_lock_ = ::open(tray_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tray_lock_ >= 0)
    (void)::flock(tray_lock_, LOCK_EX | LOCK_NB);
  // Tray hosts show the title where a tooltip would go; the indicator has no tooltip of its own.
  app_indicator_set_title(indicator, spec.tooltip.c_str());
  app_indicator_set_icon_full(indicator, kTrayIconName, spec.tooltip.c_str());
  // Hosts open the menu on a left click as well as on a right click.
  app_indicator_set_menu(indicator, built->menu.get());
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  tray_menu_ = std::move(built->menu);
  tray_handler_ = std::move(on_event);
  return std::move(built->items);
}

void GtkMenus::remove_tray_files() {
  if (tray_dir_.empty())
    return;
  GCharPtr file(
      g_build_filename(tray_dir_.c_str(), (std::string(kTrayIconName) + ".png").c_str(), nullptr));
  g_unlink(file.get());
  g_rmdir(tray_dir_.c_str());
  tray_dir_.clear();
  if (tray_lock_ >= 0)
    ::close(tray_lock_);
  tray_lock_ = -1;
}

// Main thread: an item of the quick menu was chosen.
void GtkMenus::on_quick_item(GtkMenuItem* item, gpointer self) {
  auto* menus = static_cast<GtkMenus*>(self);
  std::string id = menu_item_id(GTK_WIDGET(item));
  if (!id.empty() && menus->listener_)
    menus->listener_(id);
}

// Main thread: an item of the tray menu was chosen (also through the tray host, over D-Bus).
void GtkMenus::on_tray_item(GtkMenuItem* item, gpointer self) {
  auto* menus = static_cast<GtkMenus*>(self);
  std::string id = menu_item_id(GTK_WIDGET(item));
  if (!id.empty() && menus->tray_handler_)
    menus->tray_handler_(id);
}

}  // namespace zimo::linux_shell
