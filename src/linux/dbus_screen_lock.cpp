#include "linux/dbus_screen_lock.h"

#include <unistd.h>

#include <memory>

namespace zimo::linux_shell {

namespace {

constexpr int kCallTimeoutMs = 1000;

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";
constexpr const char* kLogindSession = "org.freedesktop.login1.Session";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// The bus's address. The session bus is only ever the one named by the environment or the
// user's runtime directory: GLib's own lookup would fall back to starting a new bus (X11
// autolaunch), which a question about the screen must never do.
std::optional<std::string> bus_address(GBusType type) {
  if (type == G_BUS_TYPE_SESSION) {
    const char* env = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (env && *env)
      return std::string(env);
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
      return std::nullopt;
    GCharPtr socket(g_build_filename(runtime, "bus", nullptr));
    if (!g_file_test(socket.get(), G_FILE_TEST_EXISTS))
      return std::nullopt;
    GCharPtr escaped(g_dbus_address_escape_value(socket.get()));
    return std::string("unix:path=") + escaped.get();
  }
  GError* raw = nullptr;
  GCharPtr address(g_dbus_address_get_for_bus_sync(type, nullptr, &raw));
  GErrorPtr error(raw);
  if (!address)
    return std::nullopt;
  return std::string(address.get());
}

// The open connection in `slot`, or a new one; null when the bus cannot be reached.
GDBusConnection* connection(GObjectPtr<GDBusConnection>& slot, GBusType type) {
  if (slot && !g_dbus_connection_is_closed(slot.get()))
    return slot.get();
  slot.reset();
  std::optional<std::string> address = bus_address(type);
  if (!address)
    return nullptr;
  GError* raw = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw);
  GErrorPtr error(raw);
  if (!bus)
    return nullptr;
  g_dbus_connection_set_exit_on_close(bus, FALSE);  // a bus that goes away is just unknown
  slot.reset(bus);
  return bus;
}

// One method call with its reply checked against `reply_type`; null on any failure. Never
// starts a service that is not running.
VariantPtr call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                const char* method, GVariant* args, const GVariantType* reply_type) {
  GError* raw = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, name, path, interface, method, args, reply_type,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &raw);
  GErrorPtr error(raw);
  return VariantPtr(reply);
}

}  // namespace

bool DbusScreenLock::is_locked() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (std::optional<bool> hint = logind_locked_hint())
    return *hint;
  if (std::optional<bool> active = screensaver_active())
    return *active;
  return false;
}

std::optional<std::string> DbusScreenLock::find_session(GDBusConnection* system) {
  VariantPtr reply =
      call(system, kLogind, kLogindPath, kLogindManager, "GetSessionByPID",
           g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"));
  if (!reply) {
    // Not started inside a session (a user service, say): the session it was started for.
    const char* id = g_getenv("XDG_SESSION_ID");
    if (!id || !*id)
      return std::nullopt;
    reply = call(system, kLogind, kLogindPath, kLogindManager, "GetSession",
                 g_variant_new("(s)", id), G_VARIANT_TYPE("(o)"));
    if (!reply)
      return std::nullopt;
  }
  const char* path = nullptr;
  g_variant_get(reply.get(), "(&o)", &path);
  return std::string(path);
}

std::optional<bool> DbusScreenLock::logind_locked_hint() {
  GDBusConnection* system = connection(system_, G_BUS_TYPE_SYSTEM);
  if (!system)
    return std::nullopt;
  if (!session_path_)
    session_path_ = find_session(system);
  if (!session_path_)
    return std::nullopt;
  VariantPtr reply =
      call(system, kLogind, session_path_->c_str(), "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", kLogindSession, "LockedHint"), G_VARIANT_TYPE("(v)"));
  if (!reply) {
    session_path_.reset();  // looked up again next time: the session may have gone
    return std::nullopt;
  }
  GVariant* inner = nullptr;
  g_variant_get(reply.get(), "(v)", &inner);
  VariantPtr value(inner);
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN))
    return std::nullopt;
  return g_variant_get_boolean(value.get()) != FALSE;
}

std::optional<bool> DbusScreenLock::screensaver_active() {
  GDBusConnection* session = connection(session_, G_BUS_TYPE_SESSION);
  if (!session)
    return std::nullopt;
  VariantPtr reply = call(session, kScreenSaver, kScreenSaverPath, kScreenSaver, "GetActive",
                          nullptr, G_VARIANT_TYPE("(b)"));
  if (!reply)
    return std::nullopt;
  gboolean active = FALSE;
  g_variant_get(reply.get(), "(b)", &active);
  return active != FALSE;
}

}  // namespace zimo::linux_shell
