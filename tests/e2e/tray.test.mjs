// The tray icon and its menu as a tray host sees them (over D-Bus), the quick menu popped up at
// the pointer, the window shown by itself after setup, and Quit.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, it } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import { binary, run, startApp, waitFor } from "./app.mjs";
import { useOwnDisplay } from "./display.mjs";

const here = dirname(fileURLToPath(import.meta.url));
// The Debian interpreter, which has the GObject bindings the D-Bus helper uses.
const python = existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3";

// The indicator of the app that `ancestor` is or started; null until it is on the bus.
async function tray(ancestor) {
  const r = await run(python, [join(here, "dbusmenu.py"), "show", "zimo", String(ancestor)]);
  if (r.code !== 0) throw new Error(`dbusmenu.py: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

const labels = (t) => t.menu.map((i) => (i.type === "separator" ? "-" : i.label));

// A click on a tray item, sent as a tray host sends it.
async function clickTray(ancestor, label) {
  const t = await waitFor(() => tray(ancestor), { what: "the tray" });
  const item = t.menu.find((i) => i.label === label);
  assert.ok(item, `no tray item "${label}" in ${labels(t)}`);
  const r = await run(python, [join(here, "dbusmenu.py"), "click", "zimo", t.name, String(item.id)]);
  assert.equal(r.code, 0, r.stderr);
}

async function trayLabels(ancestor, expected) {
  return waitFor(
    async () => {
      const t = await tray(ancestor);
      return t && JSON.stringify(labels(t)) === JSON.stringify(expected) && t;
    },
    { what: `tray labels ${expected}` },
  );
}

async function visibleWindow(pid) {
  const args = ["search", "--onlyvisible"];
  if (pid) args.push("--pid", String(pid));
  const found = await run("xdotool", [...args, "--name", "^Zimo$"]);
  return found.code === 0 ? found.stdout.trim().split("\n")[0] : null;
}

// The app started directly, without a WebDriver session, in a fresh home.
function spawnApp(env = {}, prepare = () => {}) {
  const home = mkdtempSync(join(tmpdir(), "zimo-e2e-"));
  mkdirSync(join(home, "run"), { mode: 0o700 });
  prepare(home);
  const child = spawn(binary, [], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_RUNTIME_DIR: join(home, "run"),
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  child.stdout.on("data", (d) => (log += d));
  child.stderr.on("data", (d) => (log += d));
  const exited = new Promise((ok) => child.once("exit", (code, signal) => ok({ code, signal })));
  return {
    pid: child.pid,
    exited,
    log: () => log,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
      await exited;
      // The page's web and network processes may still be writing their caches for a moment
      // after the app ends; on a loaded machine that moment has lasted over a second.
      rmSync(home, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
    },
  };
}

describe("the tray and the quick menu", () => {
  let display;
  let app;
  let driver;
  let started;
  before(async () => {
    display = await useOwnDisplay();
    started = Date.now();
    app = await startApp();
    driver = app.process.pid;
    await app.invoke("ready");
    await waitFor(() => visibleWindow(), { what: "a visible window" });
    await app.quietPage();
    for (const name of ["paused", "open", "scan", "lock"]) await app.listen(name);
  });
  after(async () => {
    if (app) await app.quit();
    if (display) await display.stop();
  });

  it("puts the indicator on the bus with its id, title, picture and menu", async () => {
    const t = await waitFor(() => tray(driver), { what: "the tray" });
    assert.equal(t.item.Id, "zimo");
    assert.equal(t.item.Title, "Zimo");
    assert.equal(t.item.Status, "Active");
    assert.deepEqual(labels(t), ["Hide Zimo", "Pause", "Lock Zimo", "-", "Quit Zimo"]);
    assert.ok(t.menu.every((i) => i.enabled && i.visible));
    assert.deepEqual(
      t.menu.map((i) => i.shortcut),
      [null, null, [["Control", "l"]], null, [["Control", "q"]]],
    );
    // The picture lives in a directory of the app's own: a 48 x 48 RGBA PNG.
    assert.equal(statSync(t.item.IconThemePath).mode & 0o777, 0o700);
    const png = readFileSync(join(t.item.IconThemePath, `${t.item.IconName}.png`));
    assert.equal(png.subarray(1, 4).toString(), "PNG");
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20), png[24], png[25]], [48, 48, 8, 6]);
  });

  it("gives window main the 32 x 32 icon", async () => {
    const window = await visibleWindow();
    const r = await run("xprop", ["-id", window, "_NET_WM_ICON"]);
    assert.equal(r.code, 0, r.stderr);
    assert.match(r.stdout, /^_NET_WM_ICON\(CARDINAL\) = \s*Icon \(32 x 32\):/);
  });

  it("pauses and resumes from the tray; Lock without a vault does nothing", async () => {
    await clickTray(driver, "Lock Zimo");
    await clickTray(driver, "Pause");
    await waitFor(async () => (await app.events("paused")).length === 1, { what: "paused" });
    assert.deepEqual(await app.events("paused"), [true]);
    await trayLabels(driver, ["Hide Zimo", "Resume", "Lock Zimo", "-", "Quit Zimo"]);
    assert.equal((await app.invoke("status")).value.paused, true);

    await clickTray(driver, "Resume");
    await waitFor(async () => (await app.events("paused")).length === 2, { what: "resumed" });
    assert.deepEqual(await app.events("paused"), [true, false]);
    await trayLabels(driver, ["Hide Zimo", "Pause", "Lock Zimo", "-", "Quit Zimo"]);
    // Menu events run in order, so the lock click was handled before the first pause.
    assert.deepEqual(await app.events("lock"), []);
  });

  it("hides and shows the window from the tray", async () => {
    // The app shows its window once by itself 4 s after setup, whatever the tray says; a hide
    // before then would be undone under the test's feet.
    await sleep(Math.max(0, started + 5000 - Date.now()));
    await clickTray(driver, "Hide Zimo");
    await waitFor(async () => !(await visibleWindow()), { what: "the window hidden" });
    await trayLabels(driver, ["Show Zimo", "Pause", "Lock Zimo", "-", "Quit Zimo"]);
    await clickTray(driver, "Show Zimo");
    await waitFor(() => visibleWindow(), { what: "the window shown" });
    await trayLabels(driver, ["Hide Zimo", "Pause", "Lock Zimo", "-", "Quit Zimo"]);
  });

  it("pops the quick menu up at the pointer and acts on its items", async () => {
    // Mid-screen, so the menu has room to open down and to the right of the pointer.
    const [x, y] = [800, 400];
    await app.invoke("place", { x, y, w: 84, h: 128 });
    await waitFor(async () => (await app.invoke("win_pos")).value.x === x, { what: "the move" });
    await run("xdotool", ["mousemove", String(x + 30), String(y + 40)]);
    const popup = async () => {
      assert.deepEqual(await app.invoke("quick_menu"), { ok: true, value: null });
      const menu = (await app.invoke("e2e_quick_menu")).value;
      assert.equal(menu.open, true);
      return menu;
    };
    const pick = (id) => app.invoke("e2e_quick_menu_pick", { id });

    const menu = await popup();
    assert.deepEqual(menu.items, [
      { accel: null, enabled: true, id: "qm_chat", text: "Open Zimo" },
      { accel: null, enabled: false, id: "qm_scan", text: "Scan copied address" },
      { accel: null, enabled: true, id: "qm_pause", text: "Pause" },
      { accel: "<Primary>l", enabled: false, id: "qm_lock", text: "Lock Zimo" },
      { accel: null, enabled: true, id: "qm_settings", text: "Settings\u2026" },
      { accel: null, enabled: true, id: "qm_hide", text: "Hide Zimo" },
      { separator: true },
      { accel: null, enabled: true, id: "qm_quit", text: "Quit Zimo" },
    ]);
    assert.ok(Math.abs(menu.at.x - (x + 30)) <= 2 && Math.abs(menu.at.y - (y + 40)) <= 2, JSON.stringify(menu.at));

    assert.deepEqual(await pick("qm_scan"), { ok: false, error: "item qm_scan is disabled" });
    assert.deepEqual(await pick("qm_chat"), { ok: true, value: null });
    await waitFor(async () => (await app.events("open")).length === 1, { what: "open" });
    assert.equal((await app.invoke("e2e_quick_menu")).value.open, false);
    assert.deepEqual(await pick("qm_settings"), { ok: false, error: "no quick menu is open" });

    await popup();
    await pick("qm_settings");
    await waitFor(async () => (await app.events("open")).length === 2, { what: "open settings" });
    assert.deepEqual(await app.events("open"), ["chat", "settings"]);

    const before = (await app.events("paused")).length;
    await popup();
    await pick("qm_pause");
    await waitFor(async () => (await app.events("paused")).length === before + 1, { what: "paused" });
    const paused = await popup();
    assert.equal(paused.items[2].text, "Resume");
    await trayLabels(driver, ["Hide Zimo", "Resume", "Lock Zimo", "-", "Quit Zimo"]);
    await pick("qm_pause");
    await waitFor(async () => (await app.events("paused")).length === before + 2, { what: "resumed" });
    assert.deepEqual((await app.events("paused")).slice(before), [true, false]);

    await popup();
    await pick("qm_hide");
    await waitFor(async () => !(await visibleWindow()), { what: "the window hidden" });
    await trayLabels(driver, ["Show Zimo", "Pause", "Lock Zimo", "-", "Quit Zimo"]);
    assert.deepEqual(await app.events("scan"), []);
    assert.deepEqual(await app.events("lock"), []);
  });
});

describe("the app on its own", () => {
  let display;
  before(async () => {
    display = await useOwnDisplay();
  });
  after(async () => {
    if (display) await display.stop();
  });

  it("shows window main 4 s after setup when the page never says it is ready", async () => {
    const a = spawnApp({ ZIMO_E2E_NO_READY: "1" });
    try {
      // The tray is built by setup, just before the 4 s start.
      await waitFor(() => tray(a.pid), { what: "the tray", ms: 15000 });
      const setupDone = Date.now();
      const shown = await waitFor(
        async () => ((await visibleWindow(a.pid)) ? Date.now() : null),
        { what: "window main", ms: 10000, every: 100 },
      );
      const waited = shown - setupDone;
      assert.ok(waited > 2500 && waited < 6000, `shown ${waited} ms after the tray appeared\n${a.log()}`);
    } finally {
      await a.stop();
    }
  });

  it("ends with status 0 when Quit is chosen in the tray, and takes its picture along", async () => {
    const a = spawnApp();
    try {
      const t = await waitFor(() => tray(a.pid), { what: "the tray", ms: 15000 });
      assert.ok(existsSync(t.item.IconThemePath));
      await clickTray(a.pid, "Quit Zimo");
      const end = await Promise.race([a.exited, sleep(10000).then(() => "still running")]);
      assert.deepEqual(end, { code: 0, signal: null }, a.log());
      assert.equal(existsSync(t.item.IconThemePath), false);
    } finally {
      await a.stop();
    }
  });

  it("ends as Quit does on SIGTERM, SIGINT and SIGHUP, and sweeps what a killed run left", async () => {
    // A run that was killed outright: its process is gone, its directory is not.
    const dead = spawn("true");
    await new Promise((ok) => dead.once("exit", ok));
    const left = `zimo-tray-${dead.pid}-k1ll3d`;
    for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
      let stale = null;
      const a = spawnApp({}, (home) => {
        stale = join(home, "run", left);
        mkdirSync(stale, { mode: 0o700 });
        writeFileSync(join(stale, "zimo-tray.png"), "png");
      });
      try {
        const t = await waitFor(() => tray(a.pid), { what: "the tray", ms: 15000 });
        assert.equal(existsSync(stale), false, "the killed run's directory is swept at start");
        process.kill(a.pid, signal);
        const end = await Promise.race([a.exited, sleep(10000).then(() => "still running")]);
        assert.deepEqual(end, { code: 0, signal: null }, `${signal}\n${a.log()}`);
        assert.equal(existsSync(t.item.IconThemePath), false, signal);
      } finally {
        await a.stop();
      }
    }
  });
});
