// The real app end to end: the page on its own scheme under its content security policy, the
// command bridge and its key, the window commands and the window's events.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { pageUrl, run, startApp, waitFor } from "./app.mjs";

describe("the app's page and bridge", () => {
  let app;
  before(async () => {
    app = await startApp();
    // The page places and shapes the window itself; these tests do it by hand.
    await app.invoke("ready");
    await app.quietPage();
  });
  after(async () => {
    if (app) await app.quit();
  });

  it("loads the embedded page with its style sheet", async () => {
    assert.equal(await app.driver.url(), pageUrl);
    const sheets = await app.execute(
      `return [...document.styleSheets].map((s) => [s.href, s.cssRules.length]);`,
    );
    assert.ok(sheets.length >= 1);
    for (const [href, rules] of sheets) {
      assert.match(href, /^zimo:\/\/localhost\/assets\/[^/]+\.css$/);
      assert.ok(rules > 0);
    }
  });

  it("shows the window once the page is ready", async () => {
    assert.deepEqual(await app.invoke("ready"), { ok: true, value: null });
    await waitFor(() => app.visibleWindow(), { what: "a visible window" });
    assert.equal(await app.execute("return document.visibilityState;"), "visible");
  });

  it("answers screens and win_pos", async () => {
    const screens = await app.invoke("screens");
    assert.equal(screens.ok, true);
    assert.ok(screens.value.length >= 1);
    const [screen] = screens.value;
    assert.deepEqual(Object.keys(screen), ["frame", "id", "primary", "scale", "work"]);
    assert.deepEqual(screen.frame, { h: 1080, w: 1920, x: 0, y: 0 });
    assert.equal(screen.scale, 1);
    const pos = await app.invoke("win_pos");
    assert.equal(pos.ok, true);
    assert.deepEqual(Object.keys(pos.value), ["x", "y"]);
  });

  it("moves the window with place and tells the page", async () => {
    await app.listen("window:moved");
    assert.deepEqual(await app.invoke("place", { x: 300, y: 200, w: 84, h: 128 }), {
      ok: true,
      value: null,
    });
    await waitFor(async () => {
      const pos = await app.invoke("win_pos");
      return pos.value.x === 300 && pos.value.y === 200;
    }, { what: "the window at (300, 200)" });
    await waitFor(async () => (await app.events("window:moved")).some((p) => p.x === 300 && p.y === 200), {
      what: "window:moved",
    });
    assert.deepEqual(await app.invoke("place", { x: 0, y: 0, w: 19.5, h: 100 }), {
      ok: false,
      error: "bad rect",
    });
  });

  it("lets clicks through outside the hit rectangles", async () => {
    await app.invoke("place", { x: 400, y: 300, w: 84, h: 128 });
    await waitFor(async () => (await app.invoke("win_pos")).value.x === 400, { what: "the move" });
    await app.execute(
      `window.__e2e_clicks = 0;
       window.addEventListener("mousedown", () => window.__e2e_clicks++, true);`,
    );
    const clicks = () => app.execute("return window.__e2e_clicks;");
    // The count after a click at (x, y), once `expected` is reached (a loaded machine may take a
    // while to hand the click to the page) and no later click shows up.
    const clickAt = async (x, y, expected) => {
      // The pointer settles first: the hit test decides from where it is.
      await run("xdotool", ["mousemove", String(x), String(y)]);
      await new Promise((ok) => setTimeout(ok, 120));
      await run("xdotool", ["click", "1"]);
      await waitFor(async () => (await clicks()) >= expected, { ms: 5000, what: `${expected} clicks` }).catch(() => {});
      await new Promise((ok) => setTimeout(ok, 300));
      return clicks();
    };
    // Whole window clickable, then only its top half: a pass of the hit test runs every 40 ms.
    await app.invoke("set_hit", { rects: [[0, 0, 84, 128]] });
    await new Promise((ok) => setTimeout(ok, 120));
    assert.equal(await clickAt(420, 400, 1), 1);
    await app.invoke("set_hit", { rects: [[0, 0, 84, 64]] });
    await new Promise((ok) => setTimeout(ok, 120));
    assert.equal(await clickAt(420, 320, 2), 2);
    assert.equal(await clickAt(420, 400, 2), 2);
    await app.invoke("set_hit", { rects: [] });
    await new Promise((ok) => setTimeout(ok, 120));
    assert.equal(await clickAt(420, 320, 2), 2);
  });

  it("gives the window the focus on focus()", async () => {
    await app.listen("window:focus");
    await app.execute("window.__zimo.focus();");
    await waitFor(async () => (await app.events("window:focus")).includes(true), {
      what: "window:focus true",
    });
    assert.equal(await app.execute("return document.hasFocus();"), true);
  });

  it("rejects an unknown command with the dispatcher's text", async () => {
    assert.deepEqual(await app.invoke("nope"), { ok: false, error: "Command nope not found" });
    const bad = await app.invoke("place", { x: 1, y: 2, w: 30 });
    assert.equal(bad.ok, false);
    assert.match(bad.error, /^invalid args `h` for command `place`/);
  });

  it("refuses a message without the launch's key before it reaches a command", async () => {
    const before = (await app.invoke("win_pos")).value;
    const results = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const post = (m) => window.webkit.messageHandlers.zimo.postMessage(m)
         .then((v) => ({ resolved: v }), (e) => ({ rejected: String(e && e.message !== undefined ? e.message : e) }));
       const place = { x: 5, y: 6, w: 84, h: 128 };
       Promise.all([
         post({ cmd: "place", args: place }),
         post({ key: "0".repeat(64), cmd: "place", args: place }),
         post({ key: "", cmd: "place", args: place }),
         post({ key: 7, cmd: "place", args: place }),
         post("place"),
         post({ key: "0".repeat(64), win: "focus" }),
       ]).then(done);`,
    );
    assert.equal(results.length, 6);
    for (const r of results) assert.deepEqual(r, { rejected: "invoke refused" });
    assert.deepEqual((await app.invoke("win_pos")).value, before);
  });

  it("keeps the bridge frozen and its key out of reach", async () => {
    const shape = await app.execute(
      `const z = window.__zimo;
       return {
         frozen: Object.isFrozen(z),
         keys: Object.getOwnPropertyNames(z).sort(),
         replaced: (() => { try { window.__zimo = {}; } catch {} return window.__zimo === z; })(),
         emitKept: (() => {
           const emit = window.__zimo_emit;
           try { window.__zimo_emit = () => {}; } catch {}
           try { delete window.__zimo_emit; } catch {}
           return window.__zimo_emit === emit;
         })(),
         source: [z.invoke, z.listen, z.drag, z.focus].map(String).join("\\n"),
       };`,
    );
    assert.equal(shape.frozen, true);
    assert.deepEqual(shape.keys, ["drag", "focus", "invoke", "listen"]);
    assert.equal(shape.replaced, true);
    assert.equal(shape.emitKept, true);
    assert.doesNotMatch(shape.source, /[0-9a-f]{64}/);
  });

  it("does not run an injected inline script", async () => {
    const outcome = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const violations = [];
       document.addEventListener("securitypolicyviolation", (e) => violations.push(e.effectiveDirective));
       const s = document.createElement("script");
       s.textContent = "window.__inline_ran = true;";
       document.head.appendChild(s);
       window.__e2e_setTimeout(() => done({ ran: window.__inline_ran === true, violations }), 200);`,
    );
    assert.equal(outcome.ran, false);
    assert.ok(outcome.violations.some((d) => d.startsWith("script-src")), String(outcome.violations));
  });

  it("serves the assets and nothing else, and lets the page connect nowhere", async () => {
    const outcome = await app.executeAsync(
      `const done = arguments[arguments.length - 1];
       const load = (href) => new Promise((ok) => {
         const link = document.createElement("link");
         link.rel = "stylesheet";
         link.href = href;
         link.onload = () => ok("loaded");
         link.onerror = () => ok("refused");
         document.head.appendChild(link);
       });
       const asset = document.querySelector('link[rel="stylesheet"]').getAttribute("href");
       Promise.all([
         load(asset),
         load("/nope.css"),
         load("/assets/nope.css"),
         load("/index.html.css"),
         fetch("/index.html").then(() => "fetched", () => "blocked"),
       ]).then(done);`,
    );
    assert.deepEqual(outcome, ["loaded", "refused", "refused", "refused", "blocked"]);
  });

  it("keeps the window's title whatever the page's title", async () => {
    await app.execute(`document.title = "Other";`);
    await new Promise((ok) => setTimeout(ok, 200));
    assert.ok(await app.visibleWindow(), "a shown window named Zimo");
  });

  it("stays on its own page and opens no windows", async () => {
    const opened = await app.execute(
      `const w = window.open("zimo://localhost/index.html");
       location.href = "http://127.0.0.1:9/";
       return w === null;`,
    );
    assert.equal(opened, true);
    await new Promise((ok) => setTimeout(ok, 300));
    assert.equal(await app.driver.url(), pageUrl);
    assert.equal(await app.execute("return typeof window.__zimo;"), "object");
  });
});
