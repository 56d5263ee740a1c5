// The real notifier against a notification daemon on a private session bus: python3-dbusmock's
// notification-daemon template, which records every call. scripts/test.d/25-notify.sh starts
// the bus and the mock; without ZIMO_NOTIFY_SESSION these tests skip, so they never show
// anything on a developer's desktop.

#include "linux/libnotify_notifier.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zimo::linux_shell {
namespace {

// The mock serves its control interface, kMock, on the same bus name and object path as the
// notification interface, so MockDaemon::call sends every control method there.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kMock = "org.freedesktop.DBus.Mock";

// Unset reads as empty, so each test below skips unless the variable is exactly "mock".
std::string session_kind() {
  const char* v = std::getenv("ZIMO_NOTIFY_SESSION");
  return v ? v : "";
}

// One Notify call as the daemon recorded it: application name, summary and body, compared field by
// field through the defaulted equality.
struct Shown {
  std::string app, summary, body;
  bool operator==(const Shown&) const = default;
};

// Talks to the mock daemon's control interface.
class MockDaemon {
 public:
  // A missing bus only adds a failure and leaves bus_ null; every later call then fails on its own
  // and reports that too.
  MockDaemon() {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus_) {
      ADD_FAILURE() << "no session bus: " << (error ? error->message : "?");
      g_clear_error(&error);
    }
  }
  ~MockDaemon() {
    if (bus_)
      g_object_unref(bus_);
  }
  MockDaemon(const MockDaemon&) = delete;
  MockDaemon& operator=(const MockDaemon&) = delete;

  // What the daemon answers to GetCapabilities from now on.
  void set_capabilities(const std::string& python_list) {
    // The last argument is Python source that the mock runs as the method body, so the list must
    // be a valid Python expression giving strings, matching the "as" signature. ClearCalls
    // afterwards means notifications() sees only the calls made after this change.
    call("AddMethod", g_variant_new("(sssss)", kName, "GetCapabilities", "", "as",
                                    ("ret = " + python_list).c_str()));
    call("ClearCalls", nullptr);
  }

  std::vector<Shown> notifications() {
    std::vector<Shown> out;
    // Each recorded call comes back as a tuple whose second member is the argument list, and each
    // argument arrives boxed in a variant, hence the unboxing in text. Notify's arguments 0, 3 and
    // 4 are the application name, summary and body.
    GVariant* reply = call("GetMethodCalls", g_variant_new("(s)", "Notify"));
    // call has already reported the failure; the empty list then makes the test's comparison fail
    // as well.
    if (!reply)
      return out;
    GVariant* calls = g_variant_get_child_value(reply, 0);
    for (gsize i = 0; i < g_variant_n_children(calls); ++i) {
      GVariant* one = g_variant_get_child_value(calls, i);
      GVariant* args = g_variant_get_child_value(one, 1);
      auto text = [&](gsize n) {
        GVariant* boxed = g_variant_get_child_value(args, n);
        GVariant* value = g_variant_get_variant(boxed);
        std::string s = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_variant_unref(boxed);
        return s;
      };
      out.push_back({text(0), text(3), text(4)});
      g_variant_unref(args);
      g_variant_unref(one);
    }
    g_variant_unref(calls);
    g_variant_unref(reply);
    return out;
  }

 private:
  // Blocks for up to 5000 ms. On error it adds a non-fatal failure and returns null, so callers
  // must check. Callers unref the reply they get.
  GVariant* call(const char* method, GVariant* params) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus_, kName, kPath, kMock, method, params, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
      ADD_FAILURE() << method << ": " << (error ? error->message : "?");
      g_clear_error(&error);
    }
    return reply;
  }

  GDBusConnection* bus_ = nullptr;
};

TEST(LibnotifyNotifier, ADaemonThatReadsMarkupGetsTheBodyEscaped) {
  if (session_kind() != "mock")
    GTEST_SKIP() << "needs the mock daemon (scripts/test.d/25-notify.sh)";
  MockDaemon daemon;
  daemon.set_capabilities("['body', 'body-markup']");
  LibnotifyNotifier notifier;
  // Only the body is escaped: the summary with its emoji arrives unchanged, while "<b>" becomes
  // "&lt;b&gt;" and "&" becomes "&amp;". The application name is "Zimo" in every recorded call.
  notifier.notify("🍌 A trade filled", "<b>1 PEPE</b> & more");
  notifier.notify("Zimo", "");
  EXPECT_EQ(
      daemon.notifications(),
      (std::vector<Shown>{{"Zimo", "🍌 A trade filled", "&lt;b&gt;1 PEPE&lt;/b&gt; &amp; more"},
                          {"Zimo", "Zimo", ""}}));
}

TEST(LibnotifyNotifier, APlainDaemonGetsTheBodyAsItIs) {
  if (session_kind() != "mock")
    GTEST_SKIP() << "needs the mock daemon (scripts/test.d/25-notify.sh)";
  MockDaemon daemon;
  daemon.set_capabilities("['body']");
  LibnotifyNotifier notifier;
  notifier.notify("👀 A wallet you watch moved", "<b>1 PEPE</b> & more");
  EXPECT_EQ(daemon.notifications(),
            (std::vector<Shown>{{"Zimo", "👀 A wallet you watch moved", "<b>1 PEPE</b> & more"}}));
}

TEST(LibnotifyNotifier, UntilTheDaemonSaysWhatItReadsTheBodyIsEscapedAndItIsAskedAgain) {
  if (session_kind() != "mock")
    GTEST_SKIP() << "needs the mock daemon (scripts/test.d/25-notify.sh)";
  MockDaemon daemon;
  // An empty string array means the daemon names no capability at all, so the first notify cannot
  // know whether the body is read as markup.
  daemon.set_capabilities("dbus.Array([], signature='s')");
  LibnotifyNotifier notifier;
  notifier.notify("Zimo", "a < b");
  EXPECT_EQ(daemon.notifications(), (std::vector<Shown>{{"Zimo", "Zimo", "a &lt; b"}}));
  daemon.set_capabilities("['body']");  // also forgets the calls so far
  // The body arrives unescaped only if this notify asks GetCapabilities again and does not reuse
  // the empty answer from before.
  notifier.notify("Zimo", "a < b");
  EXPECT_EQ(daemon.notifications(), (std::vector<Shown>{{"Zimo", "Zimo", "a < b"}}));
}

}  // namespace
}  // namespace zimo::linux_shell
