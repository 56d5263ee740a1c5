// The lock commands over a keychain that fails: reads that fail, writes that fail, deletes that
// fail, items that are not text. Whatever the fault, the keychain keeps what it held, memory
// agrees with what is stored, and the page is not told of a change that did not happen.

#include <gtest/gtest.h>

#include <functional>

#include "base/base64.h"
#include "lock/vault_changes.h"
#include "lock_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::FakeKeychain;
using test::key_filled;
using test::kOtherPin;
using test::kPin;
using test::LockApp;
using test::make_vault;

const Key32 kDek = key_filled(0x2c);
const std::string kToken = device_token('k');
constexpr const char* kWriteError = "keychain: the collection is locked";
// The device-token form in all but being text.
const std::string kNotText = "zdt" + std::string(42, 'n') + "\xff";

Json setup_args(const std::string& secret) {
  return Json{{"secret", secret}, {"touchId", false}};
}

// A stored login (PIN `kPin`, a sealed token) that this start of the process could not read.
void unread_login(LockApp& t) {
  t.install(make_vault(kPin, kDek, {}, kToken));
  t.keychain.fail_reads = true;
  t.start_again();
}

struct Case {
  const char* name = "";
  bool touch_id = false;
  std::function<void(LockApp&)> arrange = {};
  const char* command = "";
  Json args = {};
  std::string answer = {};  // the error the page gets; empty for success
  bool record_kept = true;  // the item "vault" holds the same bytes afterwards
  std::function<void(LockApp&)> check = {};
};

TEST(KeychainFaults, NothingLostAndNothingClaimed) {
  const Case cases[] = {
      // A keychain that cannot be read is not an empty one: no setup is offered over the login,
      // and once it answers again the login is found as it was.
      {.name = "read fails: setup",
       .arrange = unread_login,
       .command = "lock_setup",
       .args = setup_args(kOtherPin),
       .answer = FakeKeychain::kReadError,
       .check =
           [](LockApp& t) {
             auto lock = t.call("lock_state").value();
             EXPECT_EQ(lock["setup"], false);
             EXPECT_EQ(lock["locked"], true);
             t.keychain.fail_reads = false;
             EXPECT_EQ(t.call("lock_setup", setup_args(kOtherPin)).error(), kAlreadySet);
             EXPECT_EQ(t.lock_events().back()["setup"], false);
             ASSERT_TRUE(t.call("unlock", {{"secret", kPin}}).has_value());
             EXPECT_EQ(t.token(), kToken);
           }},
      {.name = "read fails, nothing stored: setup",
       .arrange =
           [](LockApp& t) {
             t.keychain.fail_reads = true;
             t.start_again();
           },
       .command = "lock_setup",
       .args = setup_args(kPin),
       .answer = FakeKeychain::kReadError,
       .check =
           [](LockApp& t) {
             EXPECT_EQ(t.call("status").value()["lock"]["setup"], false);
             t.keychain.fail_reads = false;
             ASSERT_TRUE(t.call("lock_setup", setup_args(kPin)).has_value());
             EXPECT_TRUE(t.stored());
           }},
      {.name = "read fails: unlock",
       .arrange = unread_login,
       .command = "unlock",
       .args = {{"secret", kPin}},
       .answer = FakeKeychain::kReadError,
       .check =
           [](LockApp& t) {
             EXPECT_FALSE(t.unlocked());
             t.keychain.fail_reads = false;
             ASSERT_TRUE(t.call("unlock", {{"secret", kPin}}).has_value());
             EXPECT_EQ(t.attempts(), Attempts{});
           }},
      {.name = "read fails: change",
       .arrange = unread_login,
       .command = "change_secret",
       .args = {{"oldSecret", kPin}, {"newSecret", kOtherPin}},
       .answer = FakeKeychain::kReadError},
      {.name = "read fails: policy",
       .arrange = unread_login,
       .command = "set_lock_policy",
       .args = {{"secret", kPin}, {"policy", {{"idleMin", 5}}}},
       .answer = FakeKeychain::kReadError},

      // A write that fails changes nothing in memory either.
      {.name = "write fails: setup",
       .arrange =
           [](LockApp& t) {
             t.keychain.put("device-token", kToken);
             t.keychain.fail_writes = kWriteError;
           },
       .command = "lock_setup",
       .args = setup_args(kPin),
       .answer = kWriteError,
       .check =
           [](LockApp& t) {
             EXPECT_EQ(t.call("lock_state").value()["setup"], true);
             EXPECT_FALSE(t.token());
             EXPECT_EQ(t.keychain.get("device-token"), kToken);
             EXPECT_TRUE(t.shell.events().empty());
           }},
      // A wrong entry that cannot be counted in the keychain is refused, and still counted here.
      {.name = "write fails: unlock",
       .arrange =
           [](LockApp& t) {
             t.install(make_vault(kPin, kDek));
             t.keychain.fail_writes = kWriteError;
           },
       .command = "unlock",
       .args = {{"secret", kOtherPin}},
       .answer = kWriteError,
       .check =
           [](LockApp& t) {
             EXPECT_EQ(t.attempts().fails, 1u);
             EXPECT_EQ(t.lock_events().back()["fails"], 1);
             EXPECT_EQ(t.stored()->attempts, Attempts{});
           }},
      {.name = "write fails: change",
       .arrange =
           [](LockApp& t) {
             t.install(make_vault(kPin, kDek));
             t.keychain.fail_writes = kWriteError;
           },
       .command = "change_secret",
       .args = {{"oldSecret", kPin}, {"newSecret", "a new passphrase"}},
       .answer = kWriteError,
       .check =
           [](LockApp& t) {
             auto lock = t.call("lock_state").value();
             EXPECT_EQ(lock["kind"], "pin");
             EXPECT_EQ(lock["fails"], 0);
             EXPECT_EQ(lock["setup"], false);
           }},
      {.name = "write fails: policy",
       .arrange =
           [](LockApp& t) {
             t.install(make_vault(kPin, kDek));
             t.keychain.fail_writes = kWriteError;
           },
       .command = "set_lock_policy",
       .args = {{"secret", kPin}, {"policy", {{"onLaunch", false}}}},
       .answer = kWriteError,
       .check =
           [](LockApp& t) {
             EXPECT_EQ(t.call("lock_state").value()["policy"]["onLaunch"], true);
             EXPECT_FALSE(t.keychain.get("quick-key"));
             EXPECT_TRUE(t.shell.events().empty());
           }},

      // A quick key that will not go is reported: the data key is still in the keychain.
      {.name = "delete fails: policy",
       .touch_id = true,
       .arrange =
           [](LockApp& t) {
             t.install(make_vault(kPin, kDek, Policy{.touchId = true}));
             t.keychain.put("quick-key", b64_encode(kDek.bytes));
             t.keychain.fail_removes = true;
           },
       .command = "set_lock_policy",
       .args = {{"secret", kPin}, {"policy", {{"touchId", false}}}},
       .answer = FakeKeychain::kRemoveError,
       .record_kept = false,
       .check =
           [](LockApp& t) {
             EXPECT_EQ(t.keychain.get("quick-key"), b64_encode(kDek.bytes));
             EXPECT_FALSE(t.stored()->policy.touchId);  // stored, so memory follows it
             EXPECT_TRUE(t.shell.events().empty());
           }},
      // The plain token is sealed into the stored record; a copy that will not go is left over,
      // never the setup undone.
      {.name = "delete fails: setup",
       .arrange =
           [](LockApp& t) {
             t.keychain.put("device-token", kToken);
             t.keychain.fail_removes = true;
           },
       .command = "lock_setup",
       .args = setup_args(kPin),
       .record_kept = false,
       .check =
           [](LockApp& t) {
             EXPECT_TRUE(t.stored()->tok);
             EXPECT_EQ(t.token(), kToken);
           }},

      // Bytes that are not text are no token: never sealed, never deleted.
      {.name = "not UTF-8: setup",
       .arrange = [](LockApp& t) { t.keychain.put("device-token", kNotText); },
       .command = "lock_setup",
       .args = setup_args(kPin),
       .record_kept = false,
       .check =
           [](LockApp& t) {
             EXPECT_FALSE(t.stored()->tok);
             EXPECT_EQ(t.keychain.get("device-token"), kNotText);
             EXPECT_EQ(t.call("status").value()["linked"], false);
           }},
      {.name = "not UTF-8: unlock",
       .touch_id = true,
       .arrange =
           [](LockApp& t) {
             t.install(make_vault(kPin, kDek, Policy{.touchId = true}));
             t.keychain.put("quick-key", "\xff\xfe" + b64_encode(kDek.bytes).substr(2));
             t.biometrics.answers = {TouchIdResult::Ok};
           },
       .command = "unlock",
       .args = Json::object(),
       .answer = "E_NEED_PIN",
       .check =
           [](LockApp& t) {
             EXPECT_TRUE(t.keychain.get("quick-key"));
             EXPECT_FALSE(t.unlocked());
           }},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockApp t(c.touch_id ? test::with_touch_id() : test::TestAppOptions{});
    c.arrange(t);
    const std::optional<std::string> before = t.keychain.get("vault");
    Reply r = t.call(c.command, c.args);
    if (c.answer.empty()) {
      EXPECT_TRUE(r.has_value()) << r.error();
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.answer);
    }
    if (c.record_kept) {
      EXPECT_EQ(t.keychain.get("vault"), before);
    }
    // Memory holds what is stored; only a wrong entry that could not be written counts more.
    auto memory = t.lock([](LockState& s) { return s.vault; });
    if (memory && t.stored()) {
      memory->attempts = t.stored()->attempts;
      EXPECT_EQ(memory, t.stored());
    }
    if (c.check)
      c.check(t);
  }
}

}  // namespace
}  // namespace zimo
