/*
 * Tests the tray menu and the quick menu: the fixed tray model, the quick-menu model built from
 * link, lock and pause state plus the clipboard, and the handlers that react to clicks. Each test
 * drives a TestApp whose fake shell, pasteboard, keychain and menu items record events, reads,
 * texts and exit status, so assertions check side effects as well as returned models. MenuApp
 * registers two fake tray items so text changes can be read back. Its set_linked and set_lock
 * helpers rewrite state before a command or click.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/menus/menu_actions.h"
#include "app/menus/quick_menu.h"
#include "app/menus/tray_menu.h"
#include "base/identity.h"
#include "fakes.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::FakeMenuItem;
using test::TestApp;

// Two well-formed addresses of different forms; ModelFromState shows both produce a Scan label, so
// both are recognized as addresses.
const std::string kEvm = "0x52908400098527886E0F7030069857D2E4169EE7";
const std::string kSol = "7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV";

// A test application with a tray.
struct MenuApp : TestApp {
  // Registered at construction so toggle and pause are the items whose texts every test reads;
  // TrayItemsKept shows later registrations are ignored.
  MenuApp() { remember_tray_items(*app, TrayItems{toggle, pause}); }
  // Linked through a plain token waiting in the keychain, the one test that needs no vault.
  void set_linked(bool on) {
    if (on)
      keychain.put("device-token", test::device_token());
    else
      keychain.remove(kBundleId, "device-token");
    read_lock_again();
  }
  // Replaces both fields inside one locked update; the resets let a call with false clear a vault
  // or key left by an earlier call.
  void set_lock(bool vault, bool unlocked) {
    core().vault_state.with([&](LockState& s) {
      s.vault.reset();
      if (vault)
        s.vault = VaultFile{};
      s.unlocked = unlocked;
      // dek is present exactly when unlocked is true, so lock tests can check that locking drops
      // it.
      s.dek.reset();
      if (unlocked)
        s.dek = Key32{};
    });
  }
  bool unlocked() {
    return core().vault_state.with([](LockState& s) { return s.unlocked; });
  }

  std::shared_ptr<FakeMenuItem> toggle = std::make_shared<FakeMenuItem>();
  std::shared_ptr<FakeMenuItem> pause = std::make_shared<FakeMenuItem>();
};

// Separators become "-" so a single vector comparison checks both order and where the separator
// sits.
std::vector<std::string> ids(const MenuModel& m) {
  std::vector<std::string> out;
  for (const MenuEntry& e : m)
    out.push_back(e.separator ? "-" : e.id);
  return out;
}

// Index 3 is the separator, so only the four real entries are compared field by field.
TEST(TrayMenu, Model) {
  MenuModel m = tray_menu_model();
  EXPECT_EQ(ids(m), (std::vector<std::string>{"toggle", "pause", "lock", "-", "quit"}));
  EXPECT_EQ(m[0], (MenuEntry{"toggle", "Hide Zimo", true, "", false}));
  EXPECT_EQ(m[1], (MenuEntry{"pause", "Pause", true, "", false}));
  EXPECT_EQ(m[2], (MenuEntry{"lock", "Lock Zimo", true, "CmdOrCtrl+L", false}));
  EXPECT_EQ(m[4], (MenuEntry{"quit", "Quit Zimo", true, "CmdOrCtrl+Q", false}));
}

// The chat label follows only `linked`; Scan is enabled only when linked, unlocked and an address
// is present; lock follows `unlocked`; pause text follows `paused`.
TEST(QuickMenu, ModelFromState) {
  struct Case {
    bool linked, unlocked, paused;
    std::optional<std::string> address;
    std::string chat, scan;
    bool scan_on;
  };
  // The label keeps the first six and last four characters around an ellipsis, e.g. "0x5290" and
  // "9EE7" from kEvm.
  const std::string evm_label = "Scan copied 0x5290\u20269EE7";
  const std::string sol_label = "Scan copied 7EcDhS\u2026FLtV";
  const std::vector<Case> cases = {
      {true, true, false, kEvm, "Open chat", evm_label, true},
      {true, true, true, kSol, "Open chat", sol_label, true},
      {true, true, false, std::nullopt, "Open chat", "Scan copied address", false},
      {true, false, false, kEvm, "Open chat", "Scan copied address", false},
      {false, true, false, kEvm, "Open Zimo", "Scan copied address", false},
      {false, false, true, std::nullopt, "Open Zimo", "Scan copied address", false},
  };
  for (const Case& c : cases) {
    // Fields are positional: linked, unlocked, paused, then the clipboard address.
    MenuModel m = quick_menu_model({c.linked, c.unlocked, c.paused, c.address});
    SCOPED_TRACE(c.chat + " / " + c.scan);
    ASSERT_EQ(ids(m), (std::vector<std::string>{"qm_chat", "qm_scan", "qm_pause", "qm_lock",
                                                "qm_settings", "qm_hide", "-", "qm_quit"}));
    EXPECT_EQ(m[0], (MenuEntry{"qm_chat", c.chat, true, "", false}));
    EXPECT_EQ(m[1], (MenuEntry{"qm_scan", c.scan, c.scan_on, "", false}));
    EXPECT_EQ(m[2], (MenuEntry{"qm_pause", c.paused ? "Resume" : "Pause", true, "", false}));
    EXPECT_EQ(m[3], (MenuEntry{"qm_lock", "Lock Zimo", c.unlocked, "CmdOrCtrl+L", false}));
    EXPECT_EQ(m[4], (MenuEntry{"qm_settings", "Settings\u2026", true, "", false}));
    EXPECT_EQ(m[5], (MenuEntry{"qm_hide", "Hide Zimo", true, "", false}));
    EXPECT_EQ(m[7], (MenuEntry{"qm_quit", "Quit Zimo", true, "", false}));
  }
}

// The clipboard is read once, and only in the first case, where the app is linked, a vault exists
// and it is unlocked.
TEST(QuickMenu, CommandReadsStateAndClipboardOnlyWhenLinkedAndUnlocked) {
  struct Case {
    bool linked, vault, unlocked;
    bool reads_clipboard;
  };
  for (Case c : {Case{true, true, true, true}, Case{true, true, false, false},
                 Case{false, true, true, false}, Case{true, false, false, false}}) {
    MenuApp t;
    t.set_linked(c.linked);
    t.set_lock(c.vault, c.unlocked);
    // Padding with a space and a newline still gives an enabled Scan item, so the clipboard text
    // is trimmed before it is checked.
    t.pasteboard.clip = " " + kEvm + "\n";
    // The popup is recorded against the calling window, "main".
    ASSERT_EQ(t.call("quick_menu", Json::object(), "main"), Reply(nullptr));
    ASSERT_EQ(t.menus.popups.size(), 1u);
    EXPECT_EQ(t.menus.popups[0].first, "main");
    const MenuModel& m = t.menus.popups[0].second;
    EXPECT_EQ(m[1].enabled, c.reads_clipboard);
    EXPECT_EQ(t.pasteboard.reads, c.reads_clipboard ? 1 : 0);
    EXPECT_EQ(m[0].text, c.linked ? "Open chat" : "Open Zimo");
    EXPECT_EQ(m[3].enabled, c.vault && c.unlocked);
  }
  MenuApp t;
  // A failing popup returns its message as the command error; after the failure is cleared, the
  // paused state shows as "Resume".
  t.core().paused = true;
  t.menus.fail = "window gone";
  EXPECT_EQ(t.call("quick_menu").error(), "window gone");
  t.menus.fail.reset();
  ASSERT_TRUE(t.call("quick_menu").has_value());
  EXPECT_EQ(t.menus.popups.back().second[2].text, "Resume");
}

// Setting the same value twice still sets the text and emits twice; nothing is deduplicated.
TEST(Pause, EveryCallSetsTextAndEmits) {
  MenuApp t;
  ASSERT_TRUE(t.call("set_pause", {{"on", true}}).has_value());
  ASSERT_TRUE(t.call("set_pause", {{"on", true}}).has_value());
  EXPECT_TRUE(t.core().paused.load());
  EXPECT_EQ(t.pause->texts, (std::vector<std::string>{"Resume", "Resume"}));
  EXPECT_EQ(t.shell.events_named("paused"), (std::vector<Json>{true, true}));

  // Tray and quick-menu pause clicks flip the state, so the sequence true, true, false, true,
  // false is the two sets followed by three toggles.
  on_tray_menu(*t.app, "pause");
  EXPECT_FALSE(t.core().paused.load());
  on_quick_menu(*t.app, "qm_pause");
  on_quick_menu(*t.app, "qm_pause");
  EXPECT_EQ(t.shell.events_named("paused"), (std::vector<Json>{true, true, false, true, false}));
  EXPECT_EQ(t.pause->texts.back(), "Pause");

  // Malformed arguments are rejected before any state change, so the event count stays at 5.
  EXPECT_EQ(t.call("set_pause").error(),
            "invalid args `on` for command `set_pause`: command set_pause missing required key on");
  EXPECT_EQ(t.call("set_pause", {{"on", "yes"}}).error(),
            "invalid args `on` for command `set_pause`: invalid type: string, expected a boolean");
  EXPECT_EQ(t.shell.events_named("paused").size(), 5u);

  // Without a tray, or with a text that cannot be set, the switch and the event still happen.
  TestApp bare;
  // A TestApp without registered tray items still switches and emits.
  apply_pause(*bare.app, true);
  EXPECT_TRUE(bare.core().paused.load());
  EXPECT_EQ(bare.shell.events_named("paused"), std::vector<Json>{true});
  t.pause->fail = "gone";
  apply_pause(*t.app, true);
  EXPECT_TRUE(t.core().paused.load());
  EXPECT_EQ(t.shell.events_named("paused").back(), true);
}

// The second registration names `later` for both slots, yet only the first tray's pause item
// receives the text.
TEST(TrayItemsKept, OnlyTheFirstTrayCounts) {
  MenuApp t;
  auto later = std::make_shared<FakeMenuItem>();
  remember_tray_items(*t.app, TrayItems{later, later});
  apply_pause(*t.app, true);
  EXPECT_EQ(t.pause->texts, std::vector<std::string>{"Resume"});
  EXPECT_TRUE(later->texts.empty());
}

// Texts name the next step: after showing, "Hide Zimo"; after hiding, "Show Zimo".
TEST(Toggle, ShowsHidesAndNamesTheNextStep) {
  MenuApp t;
  t.shell.visible = false;
  on_tray_menu(*t.app, "toggle");
  EXPECT_TRUE(t.shell.visible);
  on_tray_menu(*t.app, "toggle");
  EXPECT_FALSE(t.shell.visible);
  EXPECT_EQ(t.toggle->texts, (std::vector<std::string>{"Hide Zimo", "Show Zimo"}));

  // With no window, a toggle leaves it hidden and still writes "Show Zimo".
  t.shell.window_exists = false;
  on_tray_menu(*t.app, "toggle");
  EXPECT_FALSE(t.shell.visible);
  EXPECT_EQ(t.toggle->texts.back(), "Show Zimo");

  t.shell.window_exists = true;
  t.shell.visible = true;
  on_quick_menu(*t.app, "qm_hide");
  EXPECT_FALSE(t.shell.visible);
  // Four texts means qm_hide also updates the tray toggle's text.
  EXPECT_EQ(t.toggle->texts.size(), 4u);
  EXPECT_EQ(t.toggle->texts.back(), "Show Zimo");
}

// qm_chat and qm_settings emit "open" with their target, whether or not the app is linked.
TEST(MenuEvents, OpenQuitAndForeignIds) {
  MenuApp t;
  on_quick_menu(*t.app, "qm_chat");  // unlinked: still opens
  on_quick_menu(*t.app, "qm_settings");
  EXPECT_EQ(t.shell.events_named("open"), (std::vector<Json>{"chat", "settings"}));

  // Each handler acts only on its own ids.
  for (std::string id : {"quit", "toggle", "pause", "lock", "qm_nope", "", "QM_QUIT"})
    on_quick_menu(*t.app, id);
  for (std::string id : {"qm_quit", "qm_pause", "qm_chat", "Quit", "nope"})
    on_tray_menu(*t.app, id);
  EXPECT_FALSE(t.shell.exit_status);
  EXPECT_EQ(t.shell.events().size(), 2u);
  EXPECT_TRUE(t.toggle->texts.empty());

  // A fresh app is used for qm_quit because the first one has already recorded an exit status.
  on_tray_menu(*t.app, "quit");
  EXPECT_EQ(t.shell.exit_status, 0);
  MenuApp q;
  on_quick_menu(*q.app, "qm_quit");
  EXPECT_EQ(q.shell.exit_status, 0);
}

// The address is read when Scan is clicked, not when the menu opened: the popup saw kEvm, and the
// click sends the trimmed kSol.
TEST(MenuEvents, ScanSendsTheAddressOnTheClipboardAtTheClick) {
  MenuApp t;
  t.set_linked(true);
  t.set_lock(true, true);
  t.pasteboard.clip = kEvm;
  ASSERT_TRUE(t.call("quick_menu").has_value());
  t.pasteboard.clip = "\t" + kSol + " ";
  on_quick_menu(*t.app, "qm_scan");
  EXPECT_EQ(t.shell.events_named("scan"), std::vector<Json>{kSol});

  // A non-address, a lock taken while the menu was open, or no vault each send nothing, leaving
  // one scan event.
  t.pasteboard.clip = "not an address";
  on_quick_menu(*t.app, "qm_scan");
  t.pasteboard.clip = kEvm;
  t.set_lock(true, false);  // locked while the menu was open
  on_quick_menu(*t.app, "qm_scan");
  t.set_lock(false, false);
  on_quick_menu(*t.app, "qm_scan");
  EXPECT_EQ(t.shell.events_named("scan").size(), 1u);
}

// Both menus' lock ids lock the vault, drop the key and end the wallet session, emitting
// wallet_locked before lock.
TEST(MenuLock, LocksOnlyAnUnlockedVault) {
  for (std::string id : {"lock", "qm_lock"}) {
    MenuApp t;
    t.set_lock(true, true);
    t.core().wallet_session.with([](auto& s) { s = WalletSession{SecretString("w"), 1, 1}; });
    id == "lock" ? on_tray_menu(*t.app, id) : on_quick_menu(*t.app, id);
    EXPECT_FALSE(t.unlocked());
    EXPECT_FALSE(t.core().vault_state.with([](LockState& s) { return s.dek.has_value(); }));
    auto events = t.shell.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (std::pair<std::string, Json>{"wallet_locked", "locked"}));
    EXPECT_EQ(events[1].first, "lock");
    EXPECT_EQ(events[1].second["why"], "locked");
    EXPECT_EQ(events[1].second["locked"], true);
    // Already locked, or no vault at all: nothing happens, no event.
    on_tray_menu(*t.app, "lock");
    on_quick_menu(*t.app, "qm_lock");
    t.set_lock(false, false);
    on_tray_menu(*t.app, "lock");
    on_quick_menu(*t.app, "qm_lock");
    EXPECT_EQ(t.shell.events().size(), 2u);
  }
}

}  // namespace
}  // namespace zimo
