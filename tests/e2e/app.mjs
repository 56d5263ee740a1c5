// Starts the real app (build/zimo-e2e) under WebKitWebDriver and drives its page: invoke
// commands as the page does, record events, run scripts, quit. Run inside
// scripts/with-session.sh, which provides the display, the session bus and the keyring.

import { spawn, execFile } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { setTimeout as sleep } from "node:timers/promises";

import { WebDriver } from "./webdriver.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const binary = process.env.ZIMO_E2E_BINARY || join(root, "build", "zimo-e2e");
export const pageUrl = "zimo://localhost/index.html";

async function freePort() {
  return new Promise((ok, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => ok(port));
    });
  });
}

// Polls `probe` until it returns a truthy value; fails after `ms`.
export async function waitFor(probe, { ms = 10000, every = 50, what = "condition" } = {}) {
  const deadline = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(every);
  }
}

export function run(cmd, args) {
  return new Promise((ok) => {
    execFile(cmd, args, (error, stdout, stderr) => ok({ code: error ? error.code : 0, stdout, stderr }));
  });
}

// The fake service's port: the test build reads ZIMO_E2E_PORT when it starts (its built-in
// default is the CMake value of the same name), so one binary serves any run.
export const SERVICE_PORT = Number(process.env.ZIMO_E2E_PORT ?? 18473);
export const SERVICE = `http://127.0.0.1:${SERVICE_PORT}`;

// Starts the fake service on the test build's port; kill the child to stop it.
export async function startService() {
  const child = spawn(join(root, "build", "zimo-fake-service"), ["--port", String(SERVICE_PORT)], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  let out = "";
  child.stdout.on("data", (d) => (out += d));
  await waitFor(() => out.includes("listening "), { what: "the fake service" });
  if (!out.includes(`listening ${SERVICE}`)) throw new Error(`the fake service says: ${out}`);
  return child;
}

// The fake service's control API: scripts, pushes, the requests it saw.
export async function control(method, path, body) {
  const res = await fetch(`${SERVICE}/_control/${path}`, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (res.status !== 200) throw new Error(`/_control/${path}: status ${res.status}`);
  return res.json();
}

// Another program owning the CLIPBOARD selection with `text`, as a browser would after Ctrl+C;
// kill the child to let go of it.
export function ownClipboard(text) {
  const owner = `
import sys, gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.argv[1], -1)
print("owned", flush=True)
Gtk.main()
`;
  const child = spawn("/usr/bin/python3", ["-c", owner, text], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((ok, fail) => {
    child.stdout.once("data", () => ok(child));
    child.once("exit", (code) => fail(new Error(`the clipboard owner ended with ${code}`)));
  });
}

export class App {
  constructor(driver, process, home) {
    this.driver = driver;
    this.process = process; // WebKitWebDriver; the app is its child
    this.home = home;
    this.log = "";
  }

  // The page's own bridge: { ok: true, value } or { ok: false, error } with the plain text.
  // The answer crosses as JSON text, so objects keep the key order the page saw.
  async invoke(cmd, args = {}) {
    const text = await this.driver.executeAsync(
      `const [cmd, args, done] = arguments;
       window.__zimo.invoke(cmd, args).then(
         (value) => done(JSON.stringify({ ok: true, value })),
         (error) => done(JSON.stringify({ ok: false, error })));`,
      [cmd, args],
    );
    return JSON.parse(text);
  }

  // Starts recording one event name; read the payloads with `events`.
  async listen(name) {
    await this.driver.execute(
      `const [name] = arguments;
       const log = window.__e2e_events || (window.__e2e_events = []);
       window.__zimo.listen(name, (payload) => log.push([name, payload]));`,
      [name],
    );
  }

  async events(name) {
    const text = await this.driver.execute(
      `return JSON.stringify((window.__e2e_events || []).filter((e) => e[0] === arguments[0]).map((e) => e[1]));`,
      [name],
    );
    return JSON.parse(text);
  }

  // Stops the page's own activity (polls, animation, strolls, debounced reactions) so a test can
  // move the window and set its hit rectangles without the page moving them back: every pending
  // timer is cleared and new ones are never started. For tests of the shell, not of the page.
  async quietPage() {
    await this.driver.execute(
      `const last = setTimeout(() => {}, 0);
       for (let id = 0; id <= last + 1000; id++) { clearTimeout(id); clearInterval(id); }
       // Test scripts keep a timer of their own.
       window.__e2e_setTimeout = window.setTimeout.bind(window);
       const never = () => 0;
       window.setTimeout = never;
       window.setInterval = never;
       window.requestAnimationFrame = never;`,
    );
    // A layout that was already under way finishes first.
    await sleep(300);
  }

  async execute(script, args) {
    return this.driver.execute(script, args);
  }

  async executeAsync(script, args) {
    return this.driver.executeAsync(script, args);
  }

  // The X window of the app's `main`, when it is mapped (xdotool).
  async visibleWindow() {
    const found = await run("xdotool", ["search", "--onlyvisible", "--name", "^Zimo$"]);
    return found.code === 0 ? found.stdout.trim().split("\n")[0] : null;
  }

  // The commands the page invoked, oldest first, as the test build records them: {cmd} with the
  // args of `place` and `set_hit`.
  async calls() {
    const reply = await this.invoke("e2e_calls");
    if (!reply.ok) throw new Error(`e2e_calls: ${reply.error}`);
    return reply.value;
  }

  // Sends an event to the page from a task of the core, as its background work does.
  async emit(event, payload) {
    const reply = await this.invoke("e2e_emit", { event, payload });
    if (!reply.ok) throw new Error(`e2e_emit: ${reply.error}`);
  }

  // What the test build's document-start script saw since the page began to load: every
  // content-security-policy violation and every uncaught error.
  async pageFaults() {
    return JSON.parse(await this.execute("return JSON.stringify(window.__e2e_page);"));
  }

  // The mapped window's frame on screen (xdotool), or null while none is shown.
  async windowFrame() {
    const id = await this.visibleWindow();
    if (!id) return null;
    const { stdout } = await run("xdotool", ["getwindowgeometry", "--shell", id]);
    const v = Object.fromEntries(stdout.trim().split("\n").map((l) => l.split("=")));
    return { x: Number(v.X), y: Number(v.Y), w: Number(v.WIDTH), h: Number(v.HEIGHT) };
  }

  // The centre of the mascot's canvas in screen coordinates (the window's scale is 1).
  async mascotCentre() {
    const pos = await this.invoke("win_pos");
    const r = await this.execute(
      `const r = document.getElementById("zimo").getBoundingClientRect();
       return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`,
    );
    return { x: Math.round(pos.value.x + r.x), y: Math.round(pos.value.y + r.y) };
  }

  // Real pointer clicks at a screen point (xdotool). The pointer settles first: the shell's hit
  // test, every 40 ms, decides from where it is whether the window takes the click.
  async clickAt({ x, y }, { repeat = 1, gapMs = 60 } = {}) {
    await run("xdotool", ["mousemove", String(x), String(y)]);
    await sleep(150);
    await run("xdotool", ["click", "--repeat", String(repeat), "--delay", String(gapMs), "1"]);
  }

  // Waits until the page's main thread runs its timers on time again. Under the virtual display
  // the software renderer compiles a shader the first time something new is drawn (the pointer's
  // first hover over the mascot changes its glow), which holds the page for about a second.
  async settle() {
    await waitFor(
      () =>
        this.executeAsync(
          `const done = arguments[arguments.length - 1];
           const start = performance.now();
           let last = start;
           let worst = 0;
           const step = () => {
             const now = performance.now();
             worst = Math.max(worst, now - last);
             last = now;
             if (now - start > 400) done(worst < 100);
             else (window.__e2e_setTimeout || setTimeout)(step, 20);
           };
           step();`,
        ),
      { what: "the page's timers on time" },
    );
  }

  // A real key press on the focused window (xdotool key names: Escape, Return, ...).
  async key(name) {
    await run("xdotool", ["key", name]);
  }

  async quit() {
    try {
      await this.driver.deleteSession();
    } catch {
      // the app may be gone already
    }
    this.process.kill("SIGTERM");
    await new Promise((ok) => (this.process.exitCode !== null ? ok() : this.process.once("exit", ok)));
    // The web and network processes may outlive the app for a moment, still writing caches.
    rmSync(this.home, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
  }
}

// Starts WebKitWebDriver and, through it, the app with --automation, in a fresh home (config,
// data and cache directories), and waits for the page to load. `env` adds to the environment.
export async function startApp({ env = {}, args = [] } = {}) {
  const port = await freePort();
  const home = mkdtempSync(join(tmpdir(), "zimo-e2e-"));
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=local"], {
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      ...env,
    },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const driver = new WebDriver(`http://127.0.0.1:${port}`);
  const app = new App(driver, driverProcess, home);
  driverProcess.stdout.on("data", (d) => (app.log += d));
  driverProcess.stderr.on("data", (d) => (app.log += d));
  try {
    await waitFor(() => driver.ready(), { what: "WebKitWebDriver" });
    await driver.newSession({
      "webkitgtk:browserOptions": { binary, args: ["--automation", ...args] },
    });
    await driver.setScriptTimeout(15000);
    await waitFor(
      async () =>
        (await driver.execute(
          "return document.readyState === 'complete' && typeof window.__zimo === 'object';",
        )) && (await driver.url()) === pageUrl,
      { what: "the page" },
    );
  } catch (e) {
    await app.quit();
    e.message += `\n--- driver and app output ---\n${app.log}`;
    throw e;
  }
  return app;
}
