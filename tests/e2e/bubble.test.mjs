// Alerts reach the bubble through the core's own emit path: each shows for its time, the next
// waits its turn behind it, and a repeated id is dropped on the way.

import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";

import { run, startApp, waitFor } from "./app.mjs";

const ALERT_MS = 9000;
const NEXT_MS = 350;

describe("alert bubbles in the real engine", () => {
  let app;
  before(async () => {
    app = await startApp({ env: { MESA_SHADER_CACHE_DISABLE: "true" } });
    // The pointer stays off the bubble: hovering it would hold the bubble's timer.
    await run("xdotool", ["mousemove", "10", "10"]);
    await waitFor(async () => (await app.calls()).some((c) => c.cmd === "ready"), { what: "ready" });
  });
  after(async () => {
    if (app) await app.quit();
  });

  const bubble = () =>
    app.execute(
      `const b = document.getElementById("bubble");
       const more = b.querySelector(".more");
       return {
         shown: !b.hidden,
         text: b.querySelector(".text")?.textContent ?? null,
         cls: b.className,
         title: b.title,
         more: more && !more.hidden ? more.textContent : "",
       };`,
    );

  it("Escape puts the greeting away", async () => {
    await waitFor(async () => (await bubble()).shown, { what: "the greeting" });
    await app.execute("window.__zimo.focus();");
    await waitFor(() => app.execute("return document.hasFocus();"), { what: "the page's focus" });
    await app.key("Escape");
    await waitFor(async () => !(await bubble()).shown, { what: "the greeting gone" });
  });

  it("shows an alert for its time, then the one queued behind it", async () => {
    await app.execute(
      `const b = document.getElementById("bubble");
       const log = (window.__bubble_log = []);
       new MutationObserver(() => log.push([performance.now(), b.hidden, b.querySelector(".text")?.textContent ?? null]))
         .observe(b, { attributes: true, attributeFilter: ["hidden"] });`,
    );
    const first = { id: "a-1", title: "Take-profit hit", body: "$ZED sold for 2 SOL", level: "good", at: Date.now() };
    await app.emit("alert", first);
    await waitFor(async () => (await bubble()).shown, { what: "the first alert" });
    assert.deepEqual(await bubble(), {
      shown: true,
      text: "Take-profit hit\n$ZED sold for 2 SOL",
      cls: "good clickable",
      title: "Click to see all alerts",
      more: "",
    });
    // The window grows around the bubble.
    const frame = await app.windowFrame();
    assert.ok(frame.w > 84 + 160, JSON.stringify(frame));

    await app.emit("alert", { id: "b-2", title: "Stop-loss hit", body: "$ZED closed", level: "bad", at: Date.now() });
    await app.emit("alert", first);
    await waitFor(async () => (await bubble()).more !== "", { what: "the queue line" });
    // Alerts arrive in order on one path, so the repeated one has been seen by now.
    await app.emit("alert", { id: "c-3", title: "Third", body: "", level: "info" });
    await waitFor(async () => (await bubble()).more === "+2 more — click to see all", { what: "+2 more" });
    assert.equal((await bubble()).text, "Take-profit hit\n$ZED sold for 2 SOL");
    assert.equal(
      await app.execute(`const b = document.getElementById("abadge"); return b.hidden ? "" : b.textContent;`),
      "3",
    );

    await waitFor(async () => (await bubble()).text === "Stop-loss hit\n$ZED closed", {
      ms: ALERT_MS + 5000,
      what: "the second alert",
    });
    assert.deepEqual(await bubble(), {
      shown: true,
      text: "Stop-loss hit\n$ZED closed",
      cls: "bad clickable",
      title: "Click to see all alerts",
      more: "+1 more — click to see all",
    });
    const log = await app.execute("return window.__bubble_log;");
    const shownAt = log.find(([, hidden, text]) => !hidden && text.startsWith("Take-profit"))[0];
    const hiddenAt = log.find(([, hidden]) => hidden)[0];
    const nextAt = log.find(([, hidden, text]) => !hidden && text.startsWith("Stop-loss"))[0];
    const shownFor = hiddenAt - shownAt;
    const gap = nextAt - hiddenAt;
    assert.ok(shownFor >= ALERT_MS - 5 && shownFor < ALERT_MS + 1500, `the first alert showed ${shownFor} ms`);
    assert.ok(gap >= NEXT_MS - 5 && gap < NEXT_MS + 1500, `the next one followed ${gap} ms later`);
  });

  it("met no content-security-policy violation and no uncaught error", async () => {
    assert.deepEqual(await app.pageFaults(), { csp: [], errors: [] });
  });
});
