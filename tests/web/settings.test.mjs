// The settings view against a fake core, and the clipboard watch on a fixed clock.
import assert from "node:assert/strict";
import { afterEach, beforeEach, mock, test } from "node:test";
import { install_document, texts } from "./fake_dom.mjs";
import { fake_bridge, memory_store, page_modules } from "./support.mjs";

const { bubble, bridge, clipboard_watch, panel, placement, settings, state, storage, ui_hooks } = await page_modules();

const EVM = "0x52908400098527886E0F7030069857D2E4169EE7";

let doc;
let fake;
const el = (id) => doc.getElementById(id);
const flush = () => new Promise((resolve) => setImmediate(resolve));

function set_state({ linked = true, locked = false, paused = false, clipboard = false, bio = false } = {}) {
  const lock = { ...state.default_status().lock, setup: false, locked, live: true, kind: "pin", bio };
  state.page.status = {
    ...state.default_status(),
    linked,
    paused,
    lock,
    prefs: { clipboard, calls: false },
    origin: "https://quillmar.trade",
    version: "0.3.1",
  };
}

const scans = [];
ui_hooks.set_ui_hooks({
  open_panel: async () => {},
  refresh_view() {},
  show_wallet: async () => {},
  send_to_agent() {},
  scan_token: (...args) => scans.push(args),
});

beforeEach(() => {
  mock.timers.enable({ apis: ["setTimeout", "setInterval", "Date"], now: 1_000_000 });
  doc = install_document();
  storage.set_store(memory_store());
  placement.reset_placement();
  set_state();
});

afterEach(() => {
  // Watching off: the poll stops and no address stays owed to the next test.
  set_state();
  clipboard_watch.watch_clipboard();
  bubble.reset_bubble();
  mock.timers.reset();
});

// The check box or menu of the row whose first line reads `label`.
function row_of(label) {
  const rows = el("settings").all("label");
  const row = rows.find((r) => r.children[0]?.textContent === label || r.children[1]?.children[0]?.textContent === label);
  assert.ok(row, `a row "${label}"`);
  return row.all("input")[0] ?? row.all("select")[0];
}

function show_settings() {
  el("panel").hidden = false;
  for (const view of ["chat", "positions", "wallet"]) el(view).hidden = true;
  settings.render_settings(panel.view_context("settings"));
}

test("a preference switch is sent with both values; a refusal puts the box back with a warning", async () => {
  const answers = [];
  fake = fake_bridge({
    set_prefs: ({ prefs }) => {
      answers.push(prefs);
      if (prefs.calls) return Promise.reject("disk is full");
      return { calls: prefs.calls, clipboard: prefs.clipboard };
    },
  });
  bridge.set_bridge(fake);
  show_settings();

  const watch = row_of("Watch my clipboard for contract addresses");
  watch.checked = true;
  watch.dispatch("change");
  await flush();
  assert.deepEqual(answers.at(-1), { clipboard: true, calls: false });
  assert.deepEqual(state.page.status.prefs, { clipboard: true, calls: false });
  assert.ok(clipboard_watch.clipboard_poll_running(), "watching starts at once");

  const calls = row_of("Tell me about new quillmar calls");
  calls.checked = true;
  calls.dispatch("change");
  await flush();
  assert.deepEqual(answers.at(-1), { clipboard: true, calls: true });
  assert.equal(calls.checked, false);
  assert.deepEqual(state.page.status.prefs, { clipboard: true, calls: false });
  assert.equal(el("toast").textContent, "disk is full");
  assert.equal(el("toast").className, "warn");
});

test("a switch changed before the other's answer came sends both changes", async () => {
  const sent = [];
  let answer_first;
  fake = fake_bridge({
    set_prefs: ({ prefs }) => {
      sent.push(prefs);
      const reply = { calls: prefs.calls, clipboard: prefs.clipboard };
      return sent.length === 1 ? new Promise((resolve) => (answer_first = () => resolve(reply))) : reply;
    },
  });
  bridge.set_bridge(fake);
  show_settings();
  const watch = row_of("Watch my clipboard for contract addresses");
  const calls = row_of("Tell me about new quillmar calls");
  watch.checked = true;
  watch.dispatch("change");
  await flush();
  calls.checked = true;
  calls.dispatch("change");
  await flush();
  assert.equal(sent.length, 1, "the second waits for the first answer");
  answer_first();
  await flush();
  await flush();
  assert.deepEqual(sent, [
    { clipboard: true, calls: false },
    { clipboard: true, calls: true },
  ]);
  assert.deepEqual(state.page.status.prefs, { clipboard: true, calls: true });
});

test("the lock form saves the whole working policy, idle minutes as a number", async () => {
  const saved = [];
  fake = fake_bridge({
    set_lock_policy: (args) => {
      saved.push(args);
      if (args.secret === "0000") return Promise.reject("E_WRONG 8 0");
      return { ...state.page.status.lock, policy: args.policy };
    },
  });
  bridge.set_bridge(fake);
  show_settings();
  const settings_el = el("settings");
  assert.match(settings_el.textContent, /Lock · 🔒 PIN/);
  assert.match(settings_el.textContent, /Your PIN for each trade, then the confirm window\./);
  assert.doesNotMatch(settings_el.textContent, /Touch ID/, "no Touch ID row without Touch ID");

  const form = settings_el.all("form")[0];
  const save = form.all("button")[0];
  const pin = form.all("input")[0];
  assert.equal(save.disabled, true);
  const idle = row_of("Auto-lock when idle for");
  assert.deepEqual(idle.children.map((o) => o.textContent), ["never", "5 min", "15 min", "30 min", "60 min"]);
  idle.value = "30";
  idle.dispatch("change");
  row_of("Lock chat & positions too").checked = true;
  row_of("Lock chat & positions too").dispatch("change");
  assert.equal(save.disabled, false);
  assert.equal(form.find("note").textContent, "Enter your current PIN to save.");

  form.dispatch("submit");
  assert.equal(saved.length, 0, "an empty PIN sends nothing");

  pin.value = "0000";
  form.dispatch("submit");
  await flush();
  assert.match(form.find("note").textContent, /^Wrong PIN\. 8 tries left/);
  assert.equal(save.disabled, false);
  assert.equal(pin.value, "");

  pin.value = "2580";
  form.dispatch("submit");
  await flush();
  const policy = saved.at(-1).policy;
  assert.equal(policy.idleMin, 30);
  assert.equal(typeof policy.idleMin, "number");
  assert.equal(policy.gateViews, true);
  assert.equal(saved.at(-1).secret, "2580");
  assert.equal(form.find("note").textContent, "✅ Saved.");
  assert.equal(save.disabled, true);
  assert.equal(state.page.status.lock.policy.idleMin, 30);
});

test("the clipboard is polled every 1.5 s only while watching, linked, unlocked and not paused", async () => {
  let hit = null;
  fake = fake_bridge({ clipboard_check: () => hit });
  bridge.set_bridge(fake);
  const checks = () => fake.names().filter((n) => n === "clipboard_check").length;
  const cases = [
    [{ clipboard: false }, false],
    [{ clipboard: true, linked: false }, false],
    [{ clipboard: true, locked: true }, false],
    [{ clipboard: true, paused: true }, false],
    [{ clipboard: true }, true],
  ];
  for (const [status, polls] of cases) {
    set_state(status);
    clipboard_watch.watch_clipboard();
    const before = checks();
    for (let i = 0; i < 3; i++) {
      mock.timers.tick(1500);
      await flush();
    }
    assert.equal(checks() - before, polls ? 3 : 0, JSON.stringify(status));
  }
  // Restarting never adds a second poll.
  clipboard_watch.watch_clipboard();
  clipboard_watch.watch_clipboard();
  const before = checks();
  mock.timers.tick(1500);
  await flush();
  assert.equal(checks() - before, 1);

  hit = { kind: "evm", address: EVM };
  mock.timers.tick(1500);
  await flush();
  assert.equal(el("bubble").find("text").textContent, "You copied a contract address (0x5290…9EE7). Scan it?");
  const [scan, ignore] = el("bubble").all("button");
  assert.deepEqual([scan.textContent, ignore.textContent], ["Scan", "Ignore"]);
  scan.dispatch("click");
  assert.deepEqual(scans, [[EVM, null, "clipboard"]]);

  // An answer that comes back after the poll stopped offers nothing.
  bubble.hide_bubble(true);
  assert.ok(hit, "the core would still answer with the address");
  mock.timers.tick(1500);
  clipboard_watch.stop_clipboard_poll();
  await flush();
  assert.equal(el("bubble").hidden, true);
});

test("a failing check counts as no hit", async () => {
  set_state({ clipboard: true });
  bridge.set_bridge(fake_bridge({ clipboard_check: () => Promise.reject("boom") }));
  clipboard_watch.watch_clipboard();
  mock.timers.tick(3000);
  await flush();
  assert.equal(el("bubble").hidden, true);
});

// ---- the change of PIN and unlinking ----

const WIPED = "Too many wrong PINs — Zimo wiped her saved login. Set a new PIN and connect again.";

function change_pin_form() {
  const form = el("settings").all("form")[1];
  const inputs = form.all("input");
  assert.deepEqual(
    inputs.map((i) => i.placeholder),
    ["Current PIN", "New PIN or passphrase", "Repeat new"],
  );
  const submit = (...values) => {
    inputs.forEach((input, i) => (input.value = values[i]));
    form.dispatch("submit");
  };
  return { form, inputs, button: form.all("button")[0], note: () => form.find("note").textContent, submit };
}

test("the change-PIN form: the page's rules first, then the core's answer; every answer empties it", async () => {
  const sent = [];
  let answer_now;
  fake = fake_bridge({
    change_secret: (args) => {
      sent.push(args);
      if (args.oldSecret === "0000") return Promise.reject("E_WRONG 7 0");
      const reply = { ...state.page.status.lock, kind: "pass" };
      return new Promise((resolve) => (answer_now = () => resolve(reply)));
    },
  });
  bridge.set_bridge(fake);
  show_settings();
  const { inputs, button, note, submit } = change_pin_form();

  for (const [old_secret, first, again, message] of [
    ["2580", "1234", "1234", "That PIN is too easy to guess — avoid 1111 or 1234-style PINs."],
    ["2580", "13579", "13570", "The two entries don't match."],
    ["2580", "short", "short", "A passphrase is at least 8 characters."],
  ]) {
    submit(old_secret, first, again);
    assert.equal(note(), message);
  }
  assert.equal(sent.length, 0, "the page's own refusals never reach the core");

  submit("0000", "13579", "13579");
  await flush();
  assert.equal(note(), "Wrong PIN. 7 tries left before Zimo wipes her login.");
  assert.deepEqual(inputs.map((i) => i.value), ["", "", ""]);
  assert.equal(button.disabled, false);

  submit("2580", "correct horse", "correct horse");
  await flush();
  assert.equal(button.disabled, true, "one change at a time");
  assert.deepEqual(sent.at(-1), { oldSecret: "2580", newSecret: "correct horse" });
  answer_now();
  await flush();
  assert.equal(note(), "✅ PIN changed.");
  assert.equal(state.page.status.lock.kind, "pass", "the answer is the page's lock state");
  assert.match(el("settings").all("h3")[1].textContent, /^Lock · 🔒 Passphrase$/);
  assert.deepEqual(inputs.map((i) => i.value), ["", "", ""]);
  assert.equal(button.disabled, false);
});

test("a change of PIN that wiped the login reads the state again and goes to setup", async () => {
  const wiped = state.default_status();
  fake = fake_bridge({ change_secret: () => Promise.reject("E_WIPED"), status: wiped });
  bridge.set_bridge(fake);
  show_settings();
  const { inputs, note, submit } = change_pin_form();
  submit("0000", "13579", "13579");
  await flush();
  await flush();
  assert.deepEqual(fake.names(), ["change_secret", "status"]);
  assert.equal(note(), WIPED);
  assert.deepEqual(inputs.map((i) => i.value), ["", "", ""]);
  assert.equal(state.page.status.lock.setup, true);
  assert.equal(el("setup").hidden, false);
  assert.equal(el("settings").hidden, true);
});

test("Unlink asks on the first click and unlinks on the second; a refusal is a warning toast", async () => {
  let refuse = false;
  fake = fake_bridge({ unlink: () => (refuse ? Promise.reject("E_NET") : { revoked: true }) });
  bridge.set_bridge(fake);
  show_settings();
  const unlink = el("settings").all("button").find((b) => b.textContent === "Unlink this desktop");
  assert.ok(unlink, "a linked desktop can be unlinked");
  assert.equal(unlink.className, "danger");

  unlink.dispatch("click");
  assert.equal(unlink.textContent, "Click again: unlink — Zimo stops alerts and forgets this login (your PIN stays)");
  assert.deepEqual(fake.names(), [], "the first click only asks");
  unlink.dispatch("click");
  await flush();
  assert.deepEqual(fake.names(), ["unlink"]);
  assert.equal(unlink.textContent, "Unlink this desktop");

  refuse = true;
  unlink.dispatch("click");
  unlink.dispatch("click");
  await flush();
  assert.deepEqual(fake.names(), ["unlink", "unlink"]);
  assert.equal(el("toast").textContent, "Can't reach quillmar.trade — check your connection and try again.");
  assert.equal(el("toast").className, "warn");
  assert.equal(unlink.disabled, false);

  set_state({ linked: false });
  show_settings();
  assert.ok(texts(el("settings")).includes("Not linked."));
  assert.equal(el("settings").all("button").find((b) => b.className === "danger"), undefined);
});

// ---- the clipboard watch against a core that reports each address once ----

const address = (digit) => `0x${digit.repeat(40)}`;
const offer_of = (a) => `You copied a contract address (${a.slice(0, 6)}…${a.slice(-4)}). Scan it?`;

// Remembers the last address it reported as the real core does, and forgets it when watching is
// switched off. With `hold` on it still decides (and remembers) at once, but its answers reach
// the page only at `release`.
function clipboard_core() {
  const core = { text: null, last: "", hold: false, held: [] };
  core.bridge = fake_bridge({
    clipboard_check: () => {
      let answer = null;
      if (core.text !== null && core.text !== core.last) {
        core.last = core.text;
        answer = { kind: "evm", address: core.text };
      }
      return core.hold ? new Promise((resolve) => core.held.push(() => resolve(answer))) : answer;
    },
    set_prefs: ({ prefs }) => {
      if (!prefs.clipboard) core.last = "";
      return prefs;
    },
  });
  core.release = async () => {
    core.hold = false;
    for (const answer of core.held.splice(0)) answer();
    await flush();
  };
  bridge.set_bridge(core.bridge);
  return core;
}

const poll = async () => {
  mock.timers.tick(1500);
  await flush();
};

// The offer on show, if any; it is put away so the next one can be told apart.
function offered() {
  if (el("bubble").hidden) return null;
  const text = el("bubble").find("text").textContent;
  bubble.hide_bubble(true);
  return text;
}

test("an address whose answer came back after a restart is offered by the next check, once", async () => {
  const core = clipboard_core();
  const cases = [
    // [what restarted the watch, the state it waited in (null: it ran again at once)]
    ["a switch or link change", null],
    ["a lock", { locked: true }],
    ["a pause", { paused: true }],
    ["an unlink", { linked: false }],
  ];
  for (const [i, [what, stopped]] of cases.entries()) {
    const copied = address(String(i + 1));
    set_state({ clipboard: true });
    clipboard_watch.watch_clipboard();
    core.text = copied;
    core.hold = true;
    await poll();
    if (stopped) set_state({ clipboard: true, ...stopped });
    clipboard_watch.watch_clipboard();
    await core.release();
    assert.equal(offered(), null, `${what}: a late answer is not shown as it comes`);
    if (stopped) {
      await poll();
      await poll();
      assert.equal(offered(), null, `${what}: nothing is offered while it lasts`);
      set_state({ clipboard: true });
      clipboard_watch.watch_clipboard();
    }
    await poll();
    assert.equal(offered(), offer_of(copied), what);
    await poll();
    assert.equal(offered(), null, `${what}: offered once`);
  }

  // The restarted watch's own check may be under way too when the late answer comes.
  const copied = address("9");
  core.text = copied;
  core.hold = true;
  await poll();
  clipboard_watch.watch_clipboard();
  await poll();
  await core.release();
  assert.equal(offered(), offer_of(copied));
});

test("a newer address replaces the owed one; switching watching off forgets it, and the core does too", async () => {
  const core = clipboard_core();
  const owe = async (copied) => {
    core.text = copied;
    core.hold = true;
    await poll();
    clipboard_watch.watch_clipboard();
    await core.release();
  };
  set_state({ clipboard: true });
  clipboard_watch.watch_clipboard();
  await owe(address("a"));
  core.text = address("b");
  await poll();
  assert.equal(offered(), offer_of(address("b")));
  await poll();
  await poll();
  assert.equal(offered(), null, "the older address is not offered after the newer one");

  await owe(address("c"));
  settings.render_settings(panel.view_context("settings"));
  const watch = row_of("Watch my clipboard for contract addresses");
  watch.checked = false;
  watch.dispatch("change");
  await flush();
  core.text = null;
  watch.checked = true;
  watch.dispatch("change");
  await flush();
  await poll();
  assert.equal(offered(), null, "nothing is owed after watching was off");
  core.text = address("c");
  await poll();
  assert.equal(offered(), offer_of(address("c")), "copied again, it is offered again");
});
