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

  async quit() {
    try {
      await this.driver.deleteSession();
    } catch {
      // the app may be gone already
    }
    this.process.kill("SIGTERM");
    await new Promise((ok) => (this.process.exitCode !== null ? ok() : this.process.once("exit", ok)));
    rmSync(this.home, { recursive: true, force: true });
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
