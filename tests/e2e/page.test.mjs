// The page in the real engine: its start-up, the mascot under a real pointer and keyboard, the
// panel's routing on a fresh keyring, and no policy violation or uncaught error on the way.
//
// The display is 1920 x 1080 with no desktop bars, so the work area is the whole screen and the
// mascot starts at its default spot: x = 0.97 x (1920 - 84) = 1780.92, bottom edge on the
// screen's bottom, so the window's first frame is (1781, 952, 84, 128).

import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, it } from "node:test";

import { run, startApp, waitFor } from "./app.mjs";

const MASCOT_FRAME = { x: 1781, y: 952, w: 84, h: 128 };
// The panel (340 x 480) above the mascot: centred on it, then pushed left into the screen,
// x = 1920 - 340 = 1580, y = 952 - 6 - 480 = 466; the window holds it grown by 8 and the box.
const PANEL_FRAME = { x: 1572, y: 458, w: 356, h: 622 };
const PANEL_HIT = [8, 8, 340, 480];

const VIEWS = ["lock", "setup", "connect", "chat", "alerts", "positions", "wallet", "settings"];

describe("the page in the real engine", () => {
  let app;
  before(async () => {
    app = await startApp({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
    // Times of the mascot's mouse-ups and of the panel's showing and hiding, in the page's clock.
    await app.execute(
      `const t = (window.__t = { ups: [], panel: [] });
       document.getElementById("zimo").addEventListener("mouseup", () => t.ups.push(performance.now()), true);
       const panel = document.getElementById("panel");
       new MutationObserver(() => t.panel.push([performance.now(), panel.hidden]))
         .observe(panel, { attributes: true, attributeFilter: ["hidden"] });`,
    );
  });
  after(async () => {
    if (app) await app.quit();
  });

  const times = async () => app.execute("return window.__t;");
  const panelOpen = async () => app.execute(`return !document.getElementById("panel").hidden;`);
  const lastPlace = async () => (await app.calls()).filter((c) => c.cmd === "place").at(-1).args;
  const lastHit = async () => (await app.calls()).filter((c) => c.cmd === "set_hit").at(-1).args.rects;
  const windowAt = (frame, what) =>
    waitFor(async () => JSON.stringify(await app.windowFrame()) === JSON.stringify(frame), {
      what: `${what} at ${JSON.stringify(frame)}`,
    });
  // The time from the last mouse-up to the panel's last change to `open`.
  const reaction = async (open) => {
    await waitFor(async () => (await panelOpen()) === open, { what: `the panel ${open ? "open" : "closed"}` });
    const t = await times();
    const change = t.panel.filter(([, hidden]) => hidden === !open).at(-1)[0];
    return change - t.ups.at(-1);
  };

  it("starts with status, screens, place, set_hit and ready, in that order, then shows the window", async () => {
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
    const calls = await app.calls();
    const [screen] = (await app.invoke("screens")).value;
    assert.deepEqual(screen.work, { h: 1080, w: 1920, x: 0, y: 0 }, "the display these frames assume");
    assert.deepEqual(
      calls.slice(0, 5).map((c) => c.cmd),
      ["status", "screens", "place", "set_hit", "ready"],
    );
    assert.deepEqual(calls[2].args, MASCOT_FRAME);
    // The mascot's clickable bands: inside its box and symmetric about its centre line, so they
    // hold when it is drawn mirrored.
    const rects = calls[3].args.rects;
    assert.ok(rects.length >= 4 && rects.length <= 6, JSON.stringify(rects));
    for (const [x, y, w, h] of rects) {
      assert.equal(x + w / 2, 42, JSON.stringify(rects));
      assert.ok(x >= 0 && y >= 0 && x + w <= 84 && y + h <= 128, JSON.stringify(rects));
    }
    await waitFor(() => app.visibleWindow(), { what: "a visible window" });
    // The greeting of a fresh keyring.
    assert.equal(
      await app.execute(`return document.getElementById("bubble").textContent;`),
      "Hi, I'm Zimo! Click me to set a PIN and connect your quillmar account.",
    );
  });

  it("opens the panel 230 ms after a click, at the setup view, with the window placed around it", async () => {
    // The first hover is slow to draw under the virtual display; the timed clicks come after it.
    await run("xdotool", ["mousemove", ...Object.values(await app.mascotCentre()).map(String)]);
    await app.settle();
    await app.clickAt(await app.mascotCentre());
    const delay = await reaction(true);
    assert.ok(delay >= 225 && delay < 1500, `opened ${delay} ms after the click`);

    await waitFor(async () => (await lastPlace()).w === PANEL_FRAME.w, { what: "the panel's frame" });
    assert.deepEqual(await lastPlace(), PANEL_FRAME);
    await windowAt(PANEL_FRAME, "the window");
    assert.deepEqual((await lastHit()).at(-1), PANEL_HIT);

    const shown = await app.execute(
      `const r = document.getElementById("panel").getBoundingClientRect();
       return {
         views: ${JSON.stringify(VIEWS)}.filter((v) => !document.getElementById(v).hidden),
         selected: [...document.querySelectorAll("#tabs [data-tab]")].filter((t) => t.getAttribute("aria-selected") === "true").length,
         lockbtn: document.getElementById("lockbtn").hidden,
         bubble: document.getElementById("bubble").hidden,
         rect: [r.x, r.y, r.width, r.height],
       };`,
    );
    assert.deepEqual(shown, { views: ["setup"], selected: 0, lockbtn: true, bubble: true, rect: PANEL_HIT });
  });

  it("offers the editing menu over a text field, and no browser menu elsewhere", async () => {
    const pos = (await app.invoke("win_pos")).value;
    const centreOf = (selector) =>
      app.execute(
        `const r = document.querySelector(arguments[0]).getBoundingClientRect();
         return { x: r.x + r.width / 2, y: r.y + r.height / 2 };`,
        [selector],
      );
    const rightClick = async (selector) => {
      const c = await centreOf(selector);
      await run("xdotool", ["mousemove", String(Math.round(pos.x + c.x)), String(Math.round(pos.y + c.y))]);
      await sleep(150);
      await run("xdotool", ["click", "3"]);
    };
    await rightClick("#setup input");
    const menus = await waitFor(async () => {
      const m = (await app.invoke("e2e_context_menus")).value;
      return m.length > 0 && m;
    }, { what: "the editing menu" });
    assert.equal(menus.length, 1);
    assert.equal(menus[0].editable, true);
    assert.ok(menus[0].items.includes("paste"), JSON.stringify(menus[0]));
    assert.ok(menus[0].items.every((i) => ["cut", "copy", "paste", "delete", "select-all"].includes(i) || i.startsWith("action-")), JSON.stringify(menus[0]));
    assert.ok(!menus[0].items.includes("reload") && !menus[0].items.includes("inspect"));

    await rightClick("#setup h3");
    await sleep(500);
    assert.equal((await app.invoke("e2e_context_menus")).value.length, 1, "no menu over the view's heading");
  });

  it("closes on Escape and lays the window back around the mascot", async () => {
    await waitFor(() => app.execute("return document.hasFocus();"), { what: "the page's focus" });
    await app.key("Escape");
    await waitFor(async () => !(await panelOpen()), { what: "the panel closed" });
    await waitFor(async () => (await lastPlace()).w === MASCOT_FRAME.w, { what: "the mascot's frame" });
    assert.deepEqual(await lastPlace(), MASCOT_FRAME);
    await windowAt(MASCOT_FRAME, "the window");
    assert.equal((await lastHit()).length, (await app.calls())[3].args.rects.length);
  });

  it("opens at once on a double click, keeps an open panel open on another, and closes on a click", async () => {
    await app.clickAt(await app.mascotCentre(), { repeat: 2 });
    const delay = await reaction(true);
    assert.ok(delay < 100, `opened ${delay} ms after the second click`);
    await sleep(500);
    assert.equal(await panelOpen(), true, "the first click's timer was cancelled");

    const ups = (await times()).ups.length;
    await app.clickAt(await app.mascotCentre(), { repeat: 2 });
    await waitFor(async () => (await times()).ups.length === ups + 2, { what: "two more mouse-ups" });
    await sleep(500);
    assert.equal(await panelOpen(), true, "a double click never closes the panel");
    assert.deepEqual(await app.execute(`return ${JSON.stringify(VIEWS)}.filter((v) => !document.getElementById(v).hidden);`), [
      "setup",
    ]);

    await app.clickAt(await app.mascotCentre());
    const closed = await reaction(false);
    assert.ok(closed >= 225 && closed < 1500, `closed ${closed} ms after the click`);
    await windowAt(MASCOT_FRAME, "the window");
  });

  it("routes every view the core asks for to setup while no PIN exists", async () => {
    for (const view of ["chat", "wallet", "settings", "alerts", "lock", "connect", "nonsense"]) {
      await app.emit("open", view);
      await waitFor(
        async () =>
          (await app.execute(
            `return !document.getElementById("panel").hidden &&
               ${JSON.stringify(VIEWS)}.filter((v) => !document.getElementById(v).hidden).join();`,
          )) === "setup",
        { what: `setup for ${view}` },
      );
    }
    await app.key("Escape");
    await waitFor(async () => !(await panelOpen()), { what: "the panel closed" });
  });

  it("met no content-security-policy violation and no uncaught error", async () => {
    assert.deepEqual(await app.pageFaults(), { csp: [], errors: [] });
  });

  it("would have seen a violation: the watch is live from document start", async () => {
    await app.execute(
      `const s = document.createElement("script");
       s.textContent = "window.__inline_ran = true;";
       document.head.appendChild(s);`,
    );
    await waitFor(async () => (await app.pageFaults()).csp.length === 1, { what: "the violation" });
    const [violation] = (await app.pageFaults()).csp;
    assert.match(violation.directive, /^script-src/);
  });
});
