// `unlink` while unlocked (only the device token goes) and while locked (the whole login is
// reset), with the logout answered, refused or unreachable; and the logout after a wipe.

#include "app/commands/unlink.h"

#include <gtest/gtest.h>

#include "app/session/guards.h"
#include "fake_service.h"
#include "fakes.h"
#include "lock/vault_json.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::FakeService;
using test::ScriptedReply;
using test::TestApp;
using test::TestAppOptions;

// This token is put in the keychain and sealed into the vault, and it is the bearer expected on
// every logout.
const std::string kToken = test::device_token('u');
constexpr const char* kLogout = "/api/desktop/logout";

// Unlocked has token and key in memory; LockedWithToken keeps the token in memory without the key;
// LockedSinceLaunch has it only sealed in the vault; Nothing has no vault at all.
enum class Start { Unlocked, LockedWithToken, LockedSinceLaunch, Nothing };
// How logout is answered: success, 500, 401, or no reply because the app points at an origin
// nothing serves.
enum class Logout { Ok, Refused, Rejected, Unreachable };

struct Rig {
  FakeService svc;
  std::unique_ptr<TestApp> t;
  Key32 dek = test::key_filled(3);

  // Every rig first scripts the logout reply and puts the device token and a quick key in the
  // keychain; unless Nothing, it then stores and loads a vault sealing the token, plus a pending
  // link and a held proposal that the tests expect unlink to clear.
  Rig(Start start, Logout logout) {
    t = std::make_unique<TestApp>(TestAppOptions{
        logout == Logout::Unreachable ? std::string("http://127.0.0.1:9") : svc.origin(), {}});
    if (logout == Logout::Refused || logout == Logout::Rejected) {
      ScriptedReply r;
      r.path = kLogout;
      // Refused and Rejected differ only in status and carry the same error text.
      r.status = logout == Logout::Refused ? 500 : 401;
      r.body = R"({"error":"no such device"})";
      svc.script(r);
    }
    t->keychain.put("device-token", kToken);
    t->keychain.put("quick-key", "qk");
    // Nothing keeps the keychain items but leaves the lock state empty.
    if (start == Start::Nothing)
      return;
    VaultFile vault = test::make_vault("2468", dek, Policy{}, kToken);
    t->keychain.put("vault", vault_to_json(vault));
    t->core().vault_state.with([&](LockState& s) {
      s.vault = vault;
      if (start == Start::Unlocked) {
        s.unlocked = true;
        s.dek = dek;
      }
      if (start != Start::LockedSinceLaunch)
        s.token = SecretString(kToken);
    });
    t->core().pending_link.with([](auto& c) { c = "dc-1"; });
    t->core().proposals.with([](auto& p) { p["p1"] = PendingProposal{}; });
  }

  std::vector<test::RecordedRequest> logouts() { return svc.requests_to(kLogout); }
  bool linked() {
    return t->core().vault_state.with([&](LockState& s) { return is_linked(s); });
  }
};

TEST(Unlink, WhileUnlockedOnlyTheTokenGoes) {
  struct Case {
    Logout logout;
    bool revoked;
  } cases[] = {{Logout::Ok, true},
               {Logout::Refused, false},
               {Logout::Rejected, false},
               {Logout::Unreachable, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.logout));
    Rig rig(Start::Unlocked, c.logout);
    const auto gen = rig.t->core().stream_gen.load();
    Reply r = rig.t->call("unlink");
    ASSERT_TRUE(r.has_value());
    // Revoked is true only when the service answered the logout with success; a refusal, a
    // rejection or no reply still unlinks locally.
    EXPECT_EQ(r->dump(), c.revoked ? R"({"revoked":true})" : R"({"revoked":false})");
    // With no reply there is no request in the fake service's log to check.
    if (c.logout != Logout::Unreachable) {
      auto sent = rig.logouts();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].body, "{}");
      EXPECT_EQ(sent[0].header("authorization"), "Bearer " + kToken);
    }
    // One "linked" event, also when the service rejected the token on the logout.
    EXPECT_EQ(rig.t->shell.events_named("linked"),
              std::vector<Json>{Json::parse(R"({"linked":false,"why":"unlinked"})")});
    // No lock event: unlinking while unlocked does not reset the login.
    EXPECT_TRUE(rig.t->shell.events_named("lock").empty());
    EXPECT_FALSE(rig.linked());
    EXPECT_EQ(rig.t->call("status")->at("linked"), false);
    // The stream generation rises, so any stream started under the old token is outdated.
    EXPECT_GT(rig.t->core().stream_gen.load(), gen);
    // The vault stays and the app stays unlocked; only the sealed token is gone, in memory and in
    // the stored copy alike.
    rig.t->core().vault_state.with([](LockState& s) {
      ASSERT_TRUE(s.vault.has_value());
      EXPECT_FALSE(s.vault->tok);
      EXPECT_TRUE(s.unlocked);
    });
    auto stored = vault_from_json(rig.t->keychain.get("vault").value());
    ASSERT_TRUE(stored.has_value());
    EXPECT_FALSE(stored->tok);
    EXPECT_EQ(rig.t->keychain.get("device-token"), std::nullopt);
    // The device token is removed while the quick key is kept, since the vault and its key
    // survive.
    EXPECT_EQ(rig.t->keychain.get("quick-key"), "qk");
    EXPECT_TRUE(rig.t->core().proposals.with([](auto& p) { return p.empty(); }));
  }
}

TEST(Unlink, WhileLockedTheLoginIsReset) {
  struct Case {
    Start start;
    Logout logout;
    // asked is whether a logout was sent, which happens only with a token in memory; revoked needs
    // that logout answered with success.
    bool asked, revoked;
  } cases[] = {
      {Start::LockedWithToken, Logout::Ok, true, true},
      {Start::LockedWithToken, Logout::Refused, true, false},
      {Start::LockedSinceLaunch, Logout::Ok, false, false},
      {Start::Nothing, Logout::Ok, false, false},
  };
  for (const auto& c : cases) {
    // Packs start and logout into one trace number, start in the tens.
    SCOPED_TRACE(static_cast<int>(c.start) * 10 + static_cast<int>(c.logout));
    Rig rig(c.start, c.logout);
    const auto stream_gen = rig.t->core().stream_gen.load();
    const auto link_gen = rig.t->core().link_gen.load();
    Reply r = rig.t->call("unlink");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->at("revoked"), c.revoked);
    EXPECT_EQ(rig.logouts().size(), c.asked ? 1u : 0u);

    // Revoked gets a plain notice; otherwise the text tells the user to revoke the device
    // elsewhere and names the service's host and port taken from the origin.
    const std::string why =
        c.revoked ? "PIN reset — this desktop was unlinked. Set a new PIN and connect again."
                  : "PIN reset — local login wiped. Also revoke the old device in @quillmarbot "
                    "(/desktop) or on 127.0.0.1:" +
                        std::to_string(rig.svc.port()) + "/account.";
    const Json linked{{"linked", false}, {"why", why}};
    EXPECT_EQ(rig.t->shell.events_named("linked"), std::vector<Json>{linked});
    auto lock = rig.t->shell.events_named("lock");
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0].at("why"), "reset");
    // One lock event with why "reset" and setup true, so the user is taken to setting a new PIN.
    EXPECT_EQ(lock[0].at("setup"), true);
    // Linked events come before the lock event.
    EXPECT_EQ(rig.t->shell.events().back().first, "lock");

    for (const char* item : {"vault", "quick-key", "device-token"})
      EXPECT_EQ(rig.t->keychain.get(item), std::nullopt) << item;
    rig.t->core().vault_state.with(
        [](LockState& s) { EXPECT_FALSE(s.vault || s.token || s.dek || s.unlocked); });
    EXPECT_GT(rig.t->core().stream_gen.load(), stream_gen);
    // A link under way is cancelled with the login it started in.
    EXPECT_GT(rig.t->core().link_gen.load(), link_gen);
    EXPECT_EQ(rig.t->core().pending_link.with([](auto& c) { return c; }), std::nullopt);
    EXPECT_TRUE(rig.t->core().proposals.with([](auto& p) { return p.empty(); }));
  }
}

TEST(Unlink, ResetTextNamesTheServiceHost) {
  // The scheme is dropped and the host kept; an origin without a port gives none.
  EXPECT_EQ(reset_unrevoked_text("https://quillmar.trade"),
            "PIN reset — local login wiped. Also revoke the old device in @quillmarbot (/desktop) "
            "or on quillmar.trade/account.");
}

// server_logout posts {} with the given token as the bearer from the background and emits no shell
// events.
TEST(ServerLogout, RevokesTheGivenToken) {
  FakeService svc;
  TestApp t{TestAppOptions{svc.origin(), {}}};
  server_logout(*t.app, SecretString(kToken));
  // The logout runs on the runtime, so it must go idle before the log is read.
  t.runtime.wait_idle();
  auto sent = svc.requests_to(kLogout);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].body, "{}");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + kToken);
  EXPECT_TRUE(t.shell.events().empty());
}

}  // namespace
}  // namespace zimo
