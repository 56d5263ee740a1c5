// The screen lock over D-Bus, against a mock logind on a private system bus and a mock screen
// saver on a private session bus (scripts/test.d/25-screenlock.sh starts both). Without them
// only the case of no bus at all runs.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "linux/dbus_screen_lock.h"

namespace zimo::linux_shell {
namespace {

constexpr const char* kMock = "org.freedesktop.DBus.Mock";
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kSaverPath = "/org/freedesktop/ScreenSaver";

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied because setenv may invalidate the pointer getenv returned; a null
  // value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Held as a pointer, not a copy, so the name must outlive the object; every caller passes a
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DbusScreenLock, NoBusAtAllIsNotLocked) {
  // Both addresses point at sockets that cannot exist, so each connection fails.
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zimo-system-bus");
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zimo-session-bus");
  ScopedEnv id("XDG_SESSION_ID", "1");
  DbusScreenLock lock;
  EXPECT_FALSE(lock.is_locked());
  // A second call still answers false after the first found no bus.
  EXPECT_FALSE(lock.is_locked());
}

// Drives the two mocks through their control interface.
class MockDesktop : public ::testing::Test {
 protected:
  // GTEST_SKIP here stops the test body from running; both mocks are reset so sessions and methods
  // added by an earlier test don't carry over.
  void SetUp() override {
    if (!std::getenv("ZIMO_SCREENLOCK_SESSION"))
      GTEST_SKIP() << "needs the mock buses of scripts/test.d/25-screenlock.sh";
    system_ = connect("DBUS_SYSTEM_BUS_ADDRESS");
    session_ = connect("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(system_ && session_);
    ASSERT_TRUE(call(system_, kLogind, kLogindPath, kMock, "Reset", nullptr));
    ASSERT_TRUE(call(session_, kSaver, kSaverPath, kMock, "Reset", nullptr));
  }
  // After a skip the pointers are still null, hence the checks.
  void TearDown() override {
    if (system_)
      g_object_unref(system_);
    if (session_)
      g_object_unref(session_);
  }

  // Returns null when the variable is unset or the connection fails; the flags authenticate as a
  // client and register on the bus so named services can be called.
  static GDBusConnection* connect(const char* variable) {
    const char* address = std::getenv(variable);
    if (!address)
      return nullptr;
    return g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }

  // The 5000 ms timeout bounds a hung mock; on error it records a non-fatal failure naming the
  // method and returns false, so callers wrap it in ASSERT_TRUE. A floating args variant is
  // consumed by the call.
  static bool call(GDBusConnection* bus, const char* name, const char* path, const char* interface,
                   const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (error) {
      ADD_FAILURE() << method << ": " << error->message;
      g_error_free(error);
      return false;
    }
    g_variant_unref(reply);
    return true;
  }

  // A logind session "c{n}" of user 1000 on seat0.
  void add_session(const std::string& id) {
    ASSERT_TRUE(call(system_, kLogind, kLogindPath, kMock, "AddSession",
                     g_variant_new("(ssusb)", id.c_str(), "seat0", 1000u, "zimo", TRUE)));
  }
  // Calls SetLockedHint on the session's own object under the login1 path, not on the mock control
  // interface.
  void set_locked_hint(const std::string& id, bool locked) {
    const std::string path = std::string(kLogindPath) + "/session/" + id;
    ASSERT_TRUE(call(system_, kLogind, path.c_str(), "org.freedesktop.login1.Session",
                     "SetLockedHint", g_variant_new("(b)", locked)));
  }
  // logind's manager answers GetSessionByPID with session `id`.
  void session_by_pid(const std::string& id) {
    const std::string code = "ret = '" + std::string(kLogindPath) + "/session/" + id + "'";
    ASSERT_TRUE(call(system_, kLogind, kLogindPath, kMock, "AddMethod",
                     g_variant_new("(sssss)", "org.freedesktop.login1.Manager", "GetSessionByPID",
                                   "u", "o", code.c_str())));
  }
  // Installs GetActive under an empty interface name with a fixed answer; calling it again
  // replaces the answer.
  void screensaver_active(bool active) {
    ASSERT_TRUE(call(
        session_, kSaver, kSaverPath, kMock, "AddMethod",
        g_variant_new("(sssss)", "", "GetActive", "", "b", active ? "ret = True" : "ret = False")));
  }

  GDBusConnection* system_ = nullptr;
  GDBusConnection* session_ = nullptr;
};

TEST_F(MockDesktop, LogindLockedHintOfTheSessionNamedByTheEnvironment) {
  ScopedEnv id("XDG_SESSION_ID", "c1");
  add_session("c1");
  // The screen saver says active yet the first check is false, so the answer came from logind.
  screensaver_active(true);  // logind answers, so the screen saver is not asked
  DbusScreenLock lock;
  EXPECT_FALSE(lock.is_locked());
  // Each call asks again: the hint changes are seen without making a new lock object.
  set_locked_hint("c1", true);
  EXPECT_TRUE(lock.is_locked());
  set_locked_hint("c1", false);
  EXPECT_FALSE(lock.is_locked());
}

TEST_F(MockDesktop, TheSessionOfThisProcessComesFirst) {
  ScopedEnv id("XDG_SESSION_ID", "c1");
  add_session("c1");
  add_session("c2");
  // c1 named by the environment is locked, but the session found by pid, c2, is not, so the answer
  // is not locked until c2 is.
  set_locked_hint("c1", true);
  session_by_pid("c2");
  DbusScreenLock lock;
  EXPECT_FALSE(lock.is_locked());
  set_locked_hint("c2", true);
  EXPECT_TRUE(lock.is_locked());
}

TEST_F(MockDesktop, WithoutALogindAnswerTheScreenSaverIsAsked) {
  // Both an unset session id and one logind does not know leave only the screen saver; its answer
  // changes between calls and the lock follows it.
  for (const char* session_id : {static_cast<const char*>(nullptr), "gone"}) {
    ScopedEnv id("XDG_SESSION_ID", session_id);
    DbusScreenLock lock;
    screensaver_active(true);
    EXPECT_TRUE(lock.is_locked()) << (session_id ? session_id : "no session id");
    screensaver_active(false);
    EXPECT_FALSE(lock.is_locked());
  }
}

TEST_F(MockDesktop, NobodyAnsweringIsNotLocked) {
  ScopedEnv id("XDG_SESSION_ID", "gone");
  DbusScreenLock lock;  // no session in logind, no GetActive on the screen saver
  EXPECT_FALSE(lock.is_locked());
}

}  // namespace
}  // namespace zimo::linux_shell
