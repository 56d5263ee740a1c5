import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document, texts } from "./fake_dom.mjs";
import { fake_bridge, page_modules } from "./support.mjs";

const { alerts, bubble, bridge, lock_view, login, mascot, panel, placement, state } = await page_modules();

const EASY = "That PIN is too easy to guess — avoid 1111 or 1234-style PINs.";
const LENGTH = "A PIN is 4–8 digits (or use a passphrase of 8+ characters).";
const SHORT = "A passphrase is at least 8 characters.";
const MISMATCH = "The two entries don't match.";
const WIPED = "Too many wrong PINs — Zimo wiped her saved login. Set a new PIN and connect again.";

test("check_secret: PIN length and patterns, passphrase length, and the repeat first", () => {
  const cases = [
    // [secret, repeat, message]
    ["1111", undefined, EASY],
    ["1234", undefined, EASY],
    ["0123", undefined, EASY],
    ["4321", undefined, EASY],
    ["9876", undefined, EASY],
    ["23456789", undefined, EASY],
    ["7890", undefined, null],
    ["12", undefined, LENGTH],
    ["123", undefined, LENGTH],
    ["123456789", undefined, LENGTH],
    ["111111111", undefined, LENGTH],
    ["1357", undefined, null],
    ["1212", undefined, null],
    ["8901", undefined, null],
    ["2580", "2580", null],
    ["1234 5678", undefined, null],
    ["123 456", undefined, SHORT],
    ["", undefined, SHORT],
    ["abcdefg", undefined, SHORT],
    ["abcdefgh", undefined, null],
    ["🍌🍌🍌🍌🍌🍌🍌", undefined, SHORT],
    ["🍌🍌🍌🍌🍌🍌🍌🍌", undefined, null],
    ["١٢٣٤٥٦٧", undefined, SHORT],
    ["2580", "2581", MISMATCH],
    ["1234", "", MISMATCH],
    ["", "", SHORT],
  ];
  for (const [secret, repeat, message] of cases) {
    assert.equal(login.check_secret(secret, repeat), message, `${JSON.stringify(secret)} / ${repeat}`);
  }
});

// ---- views against the fake document and bridge ----

let doc;
let fake;
let core;

const el = (id) => doc.getElementById(id);
const tick = (ms) => mock.timers.tick(ms);
const flush = () => new Promise((resolve) => setImmediate(resolve));

function lock_status(over = {}) {
  const base = state.default_status().lock;
  return { ...base, setup: false, locked: true, kind: "pin", ...over, policy: { ...base.policy, ...over.policy } };
}

function button_named(root, label) {
  return root.all("button").find((b) => b.textContent === label) ?? null;
}

function submit(view, ...values) {
  const form = view.all("form")[0];
  form.all("input").filter((i) => i.type === "password").forEach((input, i) => (input.value = values[i] ?? ""));
  form.dispatch("submit");
}

// A core that answers the page's commands from a small script: `status` from `core`, the others
// from `answers` (a value, a function, or an Error whose message becomes the rejection string).
function install_core(answers = {}) {
  const table = { status: () => core.status };
  for (const [cmd, answer] of Object.entries(answers)) {
    table[cmd] = (args) => {
      const a = typeof answer === "function" ? answer(args) : answer;
      if (a instanceof Error) throw a.message;
      return a;
    };
  }
  fake = fake_bridge(table);
  bridge.set_bridge(fake);
}

function set_status(linked, lock) {
  core.status = { ...state.default_status(), linked, lock };
  state.page.status = structuredClone(core.status);
}

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "setInterval", "Date"], now: 1_000_000 });
  doc = install_document();
  placement.reset_placement();
  core = {};
  install_core();
  set_status(true, lock_status());
  el("panel").hidden = false;
  // The panel as the page starts it: only the chat view showing.
  for (const v of ["lock", "setup", "connect", "alerts", "positions", "wallet", "settings"]) el(v).hidden = true;
  state.page.busy = 0;
  login.forget_link();
});

afterEach(() => {
  login.stop_countdown();
  bubble.reset_bubble();
  mock.timers.reset();
});

test("two_click: the first click only warns and disarms after 4 s; a second click runs the action once", async () => {
  let runs = 0;
  let finish;
  const b = login.button("Unlink");
  login.two_click(b, "Click again!", () => {
    runs += 1;
    return new Promise((resolve) => (finish = resolve));
  });

  b.dispatch("click");
  assert.equal(b.textContent, "Click again!");
  tick(3999);
  assert.equal(b.textContent, "Click again!");
  tick(1);
  assert.equal(b.textContent, "Unlink");
  assert.equal(runs, 0);

  b.dispatch("click");
  tick(2000);
  b.dispatch("click");
  assert.equal(runs, 1);
  assert.equal(b.disabled, true);
  b.dispatch("click");
  assert.equal(runs, 1, "a click while the action runs does nothing");
  tick(5000);
  finish();
  await flush();
  assert.equal(b.disabled, false);
  assert.equal(b.textContent, "Unlink");

  // A failing action ends the same way, without a word.
  const failing = login.two_click(login.button("Go"), "Sure?", () => Promise.reject(new Error("nope")));
  failing.dispatch("click");
  failing.dispatch("click");
  await flush();
  assert.equal(failing.disabled, false);
  assert.equal(failing.textContent, "Go");
});

test("pin_input: a password input without autocomplete, at most 128 characters", () => {
  const input = login.pin_input("PIN");
  assert.deepEqual(
    [input.tagName, input.type, input.autocomplete, input.maxLength, input.className, input.placeholder],
    ["INPUT", "password", "off", 128, "pin", "PIN"],
  );
});

test("setup refuses an entry the core would refuse, without asking the core", () => {
  set_status(false, lock_status({ setup: true }));
  login.render_setup(panel.view_context("setup"));
  const view = el("setup");
  const note = () => view.find("note").textContent;
  for (const [first, again, message] of [
    ["1234", "1234", EASY],
    ["2580", "2850", MISMATCH],
    ["12", "12", LENGTH],
    ["short", "short", SHORT],
  ]) {
    submit(view, first, again);
    assert.equal(note(), message);
  }
  assert.deepEqual(fake.names(), []);
  assert.ok(!button_named(view, "Set PIN").disabled);
});

test("setup sets the PIN with the Touch ID box where there is Touch ID, then moves on", async () => {
  for (const bio of [true, false]) {
    for (const linked of [false, true]) {
      set_status(linked, lock_status({ setup: true, bio }));
      const after = lock_status({ locked: false, bio, policy: { touchId: bio } });
      install_core({ lock_setup: after });
      login.render_setup(panel.view_context("setup"));
      const view = el("setup");
      const box = view.all("input").find((i) => i.type === "checkbox");
      assert.equal(box !== undefined, bio, `bio ${bio}: the Touch ID box`);
      if (box) assert.equal(box.checked, true);
      assert.equal(doc.activeElement, view.all("input")[0], "the first input has the focus");

      core.status = { ...core.status, lock: after };
      submit(view, "2580", "2580");
      assert.equal(view.find("note").textContent, "Locking things up…");
      assert.equal(button_named(view, "Set PIN").disabled, true);
      await flush();

      const label = `bio ${bio}, linked ${linked}`;
      assert.deepEqual(fake.calls.find((c) => c.cmd === "lock_setup").args, { secret: "2580", touchId: bio }, label);
      assert.ok(view.all("input").filter((i) => i.type === "password").every((i) => i.value === ""), label);
      assert.equal(state.page.status.lock.setup, false, label);
      assert.equal(
        el("toast").textContent,
        linked ? "PIN set! Your login is now encrypted. 🍌" : "PIN set! Now let's connect your account.",
        label,
      );
      assert.equal(el("toast").className, "good");
      assert.equal(mascot.current_mood(), "happy");
      assert.equal(el(linked ? "chat" : "connect").hidden, false, label);
      assert.equal(el("setup").hidden, true, label);
    }
  }
});

test("a failed setup shows the core's message and lets the user try again", async () => {
  set_status(false, lock_status({ setup: true }));
  install_core({ lock_setup: new Error("keychain unavailable") });
  login.render_setup(panel.view_context("setup"));
  const view = el("setup");
  submit(view, "2580", "2580");
  await flush();
  assert.equal(view.find("note").textContent, "keychain unavailable");
  assert.ok(!button_named(view, "Set PIN").disabled);
});

test("the lock view offers Touch ID only where the Mac has it and the policy allows it", () => {
  for (const [bio, touchId, offered] of [
    [true, true, true],
    [false, true, false],
    [true, false, false],
  ]) {
    set_status(true, lock_status({ bio, policy: { touchId } }));
    login.render_lock(panel.view_context("lock"));
    const view = el("lock");
    const touch = button_named(view, "Use Touch ID");
    assert.equal(touch !== null, offered, `bio ${bio}, touchId ${touchId}`);
    if (touch) assert.equal(touch.type, "button");
    assert.equal(doc.activeElement === view.all("input")[0], !offered, "the input has the focus unless Touch ID is offered");
  }
});

test("the lock view's lines follow the lock state", () => {
  const TAMPERED = "Your lock settings were changed outside Zimo, so they were reset to the safe defaults.";
  const STILL = "Chat, alerts and positions still work while locked (change that in ⚙︎ › Lock). Trades and settings need the PIN.";
  const cases = [
    // [lock, placeholder, tampered line, still-works line]
    [lock_status({ live: true }), "PIN", false, true],
    [lock_status({ live: true, kind: "pass", tampered: true }), "Passphrase", true, true],
    [lock_status({ live: true, policy: { gateViews: true } }), "PIN", false, false],
    [lock_status({ live: false }), "PIN", false, false],
  ];
  for (const [lock, placeholder, tampered, still] of cases) {
    set_status(true, lock);
    login.render_lock(panel.view_context("lock"));
    const all = texts(el("lock"));
    assert.equal(el("lock").all("input")[0].placeholder, placeholder);
    assert.equal(all.includes(TAMPERED), tampered);
    assert.equal(all.includes(STILL), still);
    assert.ok(all.includes("Forgot your PIN?"));
  }
});

test("with 7 failures the lock view counts the tries left; a 65 s back-off counts down to Try again", () => {
  set_status(true, lock_status({ fails: 7 }));
  login.render_lock(panel.view_context("lock"));
  let view = el("lock");
  assert.equal(view.find("note").textContent, "3 tries left before Zimo wipes her saved login.");
  assert.equal(button_named(view, "Unlock").disabled, false);

  set_status(true, lock_status({ fails: 7, waitMs: 65_000 }));
  login.render_lock(panel.view_context("lock"));
  view = el("lock");
  const unlock = button_named(view, "Unlock");
  const lines = () => view.all("div").filter((d) => d.className === "note" && !d.hidden).map((d) => d.textContent);
  assert.deepEqual(lines(), ["3 tries left before Zimo wipes her saved login.", "Too many wrong PINs — wait 2 min."]);
  assert.equal(unlock.disabled, true);
  tick(5000);
  assert.equal(lines()[1], "Too many wrong PINs — wait 1 min.");
  tick(1000);
  assert.equal(lines()[1], "Too many wrong PINs — wait 59s.");
  submit(view, "2580");
  assert.deepEqual(fake.names(), [], "no unlock while the back-off runs");
  tick(58_000);
  assert.equal(lines()[1], "Too many wrong PINs — wait 1s.");
  assert.equal(unlock.disabled, true);
  tick(1000);
  assert.deepEqual(lines(), ["Try again."]);
  assert.equal(unlock.disabled, false);
});

test("a wrong PIN shows the tries left and a 30 s countdown with Unlock disabled", async () => {
  set_status(true, lock_status({ fails: 3 }));
  install_core({ unlock: new Error("E_WRONG 6 30000") });
  login.render_lock(panel.view_context("lock"));
  const view = el("lock");
  const unlock = button_named(view, "Unlock");
  const input = view.all("input")[0];

  submit(view, "");
  assert.deepEqual(fake.names(), [], "an empty entry does nothing");

  submit(view, "2468");
  assert.equal(unlock.disabled, true);
  assert.equal(state.page.busy, 1, "the panel stays open while the PIN is checked");
  await flush();
  assert.deepEqual(fake.calls[0], { cmd: "unlock", args: { secret: "2468" } });
  assert.equal(state.page.busy, 0);
  assert.equal(input.value, "");
  assert.equal(doc.activeElement, input);
  assert.equal(mascot.current_mood(), "sad");
  const lines = () => view.all("div").filter((d) => d.className === "note" && !d.hidden).map((d) => d.textContent);
  assert.deepEqual(lines(), [
    "Wrong PIN. 6 tries left before Zimo wipes her login · wait 30s.",
    "Too many wrong PINs — wait 30s.",
  ]);
  assert.equal(unlock.disabled, true);
  tick(29_000);
  assert.equal(lines()[1], "Too many wrong PINs — wait 1s.");
  assert.equal(unlock.disabled, true);
  tick(1000);
  assert.deepEqual(lines(), ["Try again."]);
  assert.equal(unlock.disabled, false);
});

test("unlock failures without a wait: the message and Unlock again", async () => {
  const cases = [
    // [error, message]
    ["E_WRONG 9 0", "Wrong PIN. 9 tries left before Zimo wipes her login."],
    ["E_NEED_PIN", "Use your PIN."],
    ["Touch ID didn't unlock — use your PIN", "Touch ID didn't unlock — use your PIN"],
  ];
  for (const [error, message] of cases) {
    set_status(true, lock_status({ bio: true, policy: { touchId: true } }));
    install_core({ unlock: new Error(error) });
    login.render_lock(panel.view_context("lock"));
    const view = el("lock");
    button_named(view, "Use Touch ID").dispatch("click");
    await flush();
    assert.deepEqual(fake.calls[0], { cmd: "unlock", args: { secret: null } }, error);
    assert.equal(view.find("note").textContent, message);
    assert.equal(button_named(view, "Unlock").disabled, false, error);
  }
});

test("a Touch ID refusal during a back-off keeps the countdown and Unlock disabled", async () => {
  set_status(true, lock_status({ fails: 4, waitMs: 60_000, bio: true, policy: { touchId: true } }));
  install_core({ unlock: new Error("E_NEED_PIN") });
  login.render_lock(panel.view_context("lock"));
  const view = el("lock");
  button_named(view, "Use Touch ID").dispatch("click");
  await flush();
  assert.equal(view.find("note").textContent, "Use your PIN.");
  assert.equal(button_named(view, "Unlock").disabled, true);
  tick(60_000);
  assert.equal(button_named(view, "Unlock").disabled, false);
});

test("a right PIN unlocks, keeps the answer and goes to chat", async () => {
  const open = lock_status({ locked: false, live: true });
  set_status(true, lock_status({ fails: 2 }));
  install_core({ unlock: open });
  core.status = { ...core.status, lock: open };
  login.render_lock(panel.view_context("lock"));
  submit(el("lock"), "2468");
  await flush();
  assert.equal(state.page.status.lock.locked, false);
  assert.equal(el("toast").textContent, "Unlocked! 🍌");
  assert.equal(el("toast").className, "good");
  assert.equal(mascot.current_mood(), "happy");
  assert.equal(el("chat").hidden, false);
  assert.equal(el("lock").hidden, true);
});

test("the tenth wrong PIN (E_WIPED) lands in setup with the wipe text", async () => {
  set_status(true, lock_status({ fails: 9 }));
  install_core({ unlock: new Error("E_WIPED") });
  core.status = { ...state.default_status(), linked: false };
  login.render_lock(panel.view_context("lock"));
  submit(el("lock"), "0000");
  await flush();
  assert.deepEqual(fake.names(), ["unlock", "status"]);
  assert.equal(el("setup").hidden, false);
  assert.equal(el("lock").hidden, true);
  assert.equal(el("toast").textContent, WIPED);
  assert.equal(el("toast").className, "bad");
  assert.equal(mascot.current_mood(), "rekt");

  // With the panel closed the same text is a bubble of its own, shown for 12 s.
  el("panel").hidden = true;
  set_status(true, lock_status({ fails: 9 }));
  login.render_lock(panel.view_context("lock"));
  submit(el("lock"), "0000");
  await flush();
  assert.equal(el("bubble").find("text").textContent, WIPED);
  assert.equal(el("bubble").className, "bad");
  tick(11_999);
  assert.equal(el("bubble").hidden, false);
  tick(1);
  assert.equal(el("bubble").hidden, true);
});

test("Forgot PIN unlinks after a second click and ends in setup with no alerts", async () => {
  set_status(true, lock_status({ live: true }));
  install_core({ unlink: { revoked: false } });
  core.status = { ...state.default_status(), linked: false };
  alerts.alert_list.push({ id: "a1", title: "old" });
  alerts.on_alert({ id: "a2", title: "unread" });
  assert.equal(el("abadge").hidden, false);
  login.render_lock(panel.view_context("lock"));
  const reset = button_named(el("lock"), "Forgot PIN — unlink & reset");
  reset.dispatch("click");
  assert.equal(reset.textContent, "Click again: Zimo forgets her login + PIN; you'll set a new PIN and re-link");
  assert.deepEqual(fake.names(), []);
  reset.dispatch("click");
  await flush();
  assert.deepEqual(fake.names(), ["unlink", "status"]);
  assert.equal(alerts.alert_list.length, 0);
  assert.equal(el("setup").hidden, false);
  // Nothing of the old login counts: no badge, and an alert sent again is new.
  assert.equal(el("abadge").hidden, true);
  alerts.on_alert({ id: "a2", title: "unread" });
  assert.equal(alerts.alert_list.length, 1);
  alerts.clear_alerts();
});

// ---- connect ----

function show_connect() {
  set_status(false, lock_status({ locked: false }));
  login.render_connect(panel.view_context("connect"));
  return el("connect");
}

test("Connect shows the code and both ways to approve it; Cancel ends the link", async () => {
  install_core({ link_start: { userCode: "K7Q-2MX", expiresIn: 600, bot: "quillmarbot", verifyUrl: null } });
  state.page.status.origin = "https://quillmar.trade";
  let view = show_connect();
  assert.deepEqual(texts(view), [
    "Connect Zimo to your quillmar account",
    "You'll get a short code. Approve it in @quillmarbot (/desktop CODE) or on quillmar.trade/account. Zimo can chat, alert you and propose trades for you to confirm — she can never withdraw, export keys or change your settings.",
    "Connect",
  ]);
  const connect = button_named(view, "Connect");
  connect.dispatch("click");
  assert.equal(connect.textContent, "Getting a code…");
  assert.equal(connect.disabled, true);
  await flush();

  view = el("connect");
  assert.deepEqual(texts(view), [
    "Connect Zimo to your quillmar account",
    "Approve this code — it's only valid for 10 minutes:",
    "K7Q-2MX",
    "In Telegram: send @quillmarbot  /desktop K7Q-2MX",
    "Or on quillmar.trade/account → Zimo Desktop → type the code.",
    "Waiting for approval",
    "Cancel",
  ]);
  assert.equal(view.find("code").textContent, "K7Q-2MX");

  // A failing Cancel leaves the code on screen.
  install_core({ link_cancel: new Error("E_NET") });
  button_named(view, "Cancel").dispatch("click");
  await flush();
  assert.equal(el("connect").find("code").textContent, "K7Q-2MX");
  assert.equal(button_named(el("connect"), "Cancel").disabled, false);

  install_core({ link_cancel: null });
  button_named(el("connect"), "Cancel").dispatch("click");
  await flush();
  assert.deepEqual(fake.names(), ["link_cancel"]);
  assert.equal(login.link_state.pending, null);
  assert.ok(button_named(el("connect"), "Connect"));
  state.page.status.origin = "";
});

test("a failed Connect shows the error and offers to try again", async () => {
  install_core({ link_start: new Error("E_NET") });
  const view = show_connect();
  button_named(view, "Connect").dispatch("click");
  await flush();
  const again = button_named(view, "Try again");
  assert.ok(again);
  assert.equal(again.disabled, false);
  assert.equal(view.find("note").textContent, "⚠️ Can't reach quillmar.trade — check your connection and try again.");
  assert.equal(login.link_state.pending, null);
});

test("hint_callout: only no_account has one, and it names the code while one shows", () => {
  state.page.status.origin = "https://quillmar.trade";
  const with_code = login.hint_callout("no_account", "K7Q-2MX");
  assert.equal(with_code.title, "Link your quillmar.trade account first");
  assert.match(with_code.body, /“Link Telegram”/);
  assert.ok(with_code.body.endsWith("then send /desktop K7Q-2MX again — this code keeps working until it expires."));
  assert.equal(with_code.url, "https://quillmar.trade/account");
  assert.ok(login.hint_callout("no_account").body.endsWith("then press Connect again."));
  for (const word of ["NO_ACCOUNT", "pending", ""]) assert.equal(login.hint_callout(word, "X"), null, word);
  state.page.status.origin = "";
});

test("a back-off read a while ago only counts what is left of it when the lock view shows", async () => {
  set_status(true, lock_status({ fails: 5, waitMs: 300_000 }));
  await state.refresh_status();
  tick(200_000);
  login.render_lock(panel.view_context("lock"));
  let view = el("lock");
  const waiting = () => view.all("div").filter((d) => d.className === "note" && !d.hidden).map((d) => d.textContent);
  assert.deepEqual(waiting(), ["5 tries left before Zimo wipes her saved login.", "Too many wrong PINs — wait 2 min."]);
  tick(100_000);
  assert.deepEqual(waiting(), ["Try again."]);

  // Shown again after the back-off ended, the view waits no more.
  login.render_lock(panel.view_context("lock"));
  view = el("lock");
  assert.deepEqual(waiting(), ["5 tries left before Zimo wipes her saved login."]);
  assert.equal(button_named(view, "Unlock").disabled, false);
});
